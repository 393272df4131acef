// matris.cpp
#include "main.h"

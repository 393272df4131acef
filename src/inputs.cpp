// inputs.cpp
#include "main.h"

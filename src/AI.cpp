// AI.cpp
#include "main.h"

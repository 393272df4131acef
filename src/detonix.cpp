// detonix.cpp - the fighters: controls, spawn, walking, bomb laying, drawing.
#include "detonix.h"
#include "main.h"

DETONIX detonix[8];

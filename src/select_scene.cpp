// select_scene.cpp
#include "main.h"

// bomb.cpp - one bomb: fuse, explosion, flames, debris and bonus drops.
#include "bomb.h"
#include "main.h"

BITMAP *bombimage;
BITMAP *particle;
BITMAP *particle2;
BITMAP *explodeimg;
BITMAP *exparticle;

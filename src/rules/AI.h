// AI.h - computer steering through the fighter's virtual controls.
#ifndef AI_H
#define AI_H

class DETONIX;

enum { NO_THREAT, INLEFT, INRIGHT, INUP, INDOWN, INSIDE };

extern bool wantleft, wantright, wantup, wantdown;

void AI_calculation(DETONIX *f);
int check_nearbomb(DETONIX *f);
void getaway_bomb(DETONIX *f);
void follow_action(DETONIX *f, int rands);
void follower(DETONIX *f);

#endif

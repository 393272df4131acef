// code_letters.h - the 32 letters and digits of join codes and invites,
// none that reads as another (no I, O, 0 or 1): 5 bits each.
#ifndef CODE_LETTERS_H
#define CODE_LETTERS_H

inline constexpr char CODE_LETTERS[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

#endif

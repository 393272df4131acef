// choices.h - the choices of the last confirmed side selection and
// winning-score screen, kept between runs in choices_folder/choices and
// offered at every side selection and winning-score screen.
#ifndef CHOICES_H
#define CHOICES_H

#include <string>

struct choices {
    int side[8];      // each place's side as confirmed, 0..8, 4 = none
    bool computer[8]; // the places the computer plays (their side is 4)
    int winingscore;  // 1..20
    bool randompos;   // "Random" start positions
};
extern const choices default_choices; // every side 4, 3, "Regular"
extern choices kept_choices;          // the last confirmed, or the defaults

// $XDG_CONFIG_HOME/detonix, else $HOME/.config/detonix; empty (nothing is
// kept) when neither is set to an absolute folder.
std::string find_choices_folder();
extern std::string choices_folder; // where they are kept; empty: nowhere

// kept_choices from the file; the defaults and one line on standard error
// when it is missing, unreadable, too large, garbled or out of range.
void load_choices();
// The roster, winning score and mode as just confirmed into kept_choices,
// then into the file, whole or not at all; false (and one line on standard
// error) when it cannot be written.
bool keep_choices();
// A choices file's text and back; parse_choices is false, with the reason,
// for anything but the text of choices a side selection can confirm.
std::string format_choices(const choices &c);
bool parse_choices(const std::string &text, choices &out, std::string &why);

#endif

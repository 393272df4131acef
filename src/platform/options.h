// options.h - the command line: a table of options, each with its line in the
// usage.
#ifndef OPTIONS_H
#define OPTIONS_H

struct game_option {
    const char *name;  // "--window"
    const char *value; // what its value is called in the usage; NULL: it takes none
    const char *help;  // its line in the usage
    // Takes the value (NULL for an option without one); false when it is
    // not one the option takes. A NULL take is --help itself.
    bool (*take)(const char *value);
};
extern const game_option options[]; // ends with an entry of NULL name

extern bool windowed;   // --window: a window of 1024 x 768, not full screen
extern bool port_given; // --port
extern bool no_router_given; // --no-router (ask_router, net_router.h)

// Reads the command line against a table of options. False when the program
// is to end at once with `status`: 0 after --help (the usage on standard
// output), 2 after anything the table does not take (what, and the usage,
// on standard error).
bool read_options(int argc, char **argv, int &status, const game_option *table = options);
// The options read go together (a join with its code, no host and join at
// once); false, with status 2, what is wrong and the usage on standard
// error, when not.
bool options_fit(int &status);

#endif

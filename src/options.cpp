// options.cpp - the command line: a table of options, each with its line in
// the usage that --help prints.
#include <cstdio>
#include <cstring>
#include "main.h"

// Matches each command-line argument by exact name against a table of options and hands it to that
// row's function. When read_options returns false, status holds 0 after the help or 2 after a
// refusal; on true it is left untouched. Options take effect as they are read, so those before a
// refused one have already been applied.
bool windowed = false;

static bool take_window(const char *)
{
    windowed = true;
    return true;
}

// A NULL value means the option stands alone, and a NULL take marks the one that prints the usage.
// The row with the NULL name must stay last: both loops over a table stop on it.
const game_option options[] = {
    {"--window", NULL, "play in a window of 1024 x 768 instead of full screen", take_window},
    {"--help", NULL, "show this help and end", NULL},
    {NULL, NULL, NULL, NULL},
};

static void usage(std::FILE *out, const game_option *table)
{
    std::fputs("Usage: detonix [OPTION]...\n"
               "A local multiplayer arena game for one screen: up to eight fighters lay\n"
               "bombs on a 21 x 15 arena until one of them reaches the winning score.\n"
               "Without options it plays full screen on the primary monitor.\n\n",
               out);
    for (const game_option *o = table; o->name; o++) {
        char left[64];
        std::snprintf(left, sizeof left, "%s%s%s", o->name, o->value ? " " : "",
                      o->value ? o->value : "");
        std::fprintf(out, "  %-20s %s\n", left, o->help);
    }
}

// Anything the table does not take: what it was, then the usage.
static bool refuse(int &status, const game_option *table)
{
    usage(stderr, table);
    status = 2;
    return false;
}

bool read_options(int argc, char **argv, int &status, const game_option *table)
{
    for (int i = 1; i < argc; i++) {
        const game_option *o = table;
        while (o->name && std::strcmp(o->name, argv[i]) != 0)
            o++;
        if (!o->name) {
            std::fprintf(stderr, "detonix: unknown option '%s'\n", argv[i]);
            return refuse(status, table);
        }
        if (!o->take) {
            usage(stdout, table);
            status = 0;
            return false;
        }
        const char *value = NULL;
        if (o->value) {
            if (i + 1 == argc) {
                std::fprintf(stderr, "detonix: %s needs a %s\n", o->name, o->value);
                return refuse(status, table);
            }
            // Stepping i here keeps the value from being read as an option next; it is taken as it
            // stands, even when it starts with dashes.
            value = argv[++i];
        }
        if (!o->take(value)) {
            std::fprintf(stderr, "detonix: %s does not take '%s'\n", o->name, value ? value : "");
            return refuse(status, table);
        }
    }
    return true;
}

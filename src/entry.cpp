// entry.cpp - the process entry; everything else lives in the game library.
#include <allegro.h>
#include "main.h"
#include "options.h"

int main(int argc, char **argv)
{
    int status;
    if (!read_options(argc, argv, status) || !options_fit(status))
        return status;
    return _mangled_main();
}
END_OF_MAIN()

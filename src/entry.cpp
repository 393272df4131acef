// entry.cpp - the process entry; everything else lives in the game library.
#include "main.h"

int main()
{
    return _mangled_main();
}
END_OF_MAIN()

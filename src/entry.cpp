// entry.cpp - the process entry; everything else lives in the game library.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "main.h"

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--host"))
            hosting = true;
        else if (!std::strcmp(argv[i], "--port") && i + 1 < argc)
            host_port = join_port = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--code") && i + 1 < argc) {
            std::strncpy(host_code, argv[++i], JOIN_CODE_MAX);
            std::memcpy(join_code, host_code, sizeof join_code);
        } else if (!std::strcmp(argv[i], "--join") && i + 1 < argc) {
            std::strncpy(join_host, argv[++i], sizeof join_host - 1);
            if (char *colon = std::strchr(join_host, ':')) {
                *colon = 0;
                join_port = std::atoi(colon + 1);
            }
        } else {
            std::fprintf(stderr, "detonix: unknown option '%s'\n", argv[i]);
            return 2;
        }
    }
    return _mangled_main();
}
END_OF_MAIN()

#include "BuildConfig.h"

#include <cstdio>

int main()
{
    std::printf("Vandrel %s: the core is built; the desktop shell is not part of this build yet.\n", VANDREL_VERSION);
    return 0;
}

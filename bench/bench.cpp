// The benchmark program arrives with the performance work; this placeholder keeps the target in place.
#include <cstdio>

int main()
{
    std::puts("korvane-bench: no measurements yet");
    return 0;
}

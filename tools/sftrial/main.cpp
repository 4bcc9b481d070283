// sftrial: compiles a search's regular expression apart from the program that runs the search,
// which starts it, waits for it and kills it when it takes too long (see lib/run/PatternTrial.h).
#include <unistd.h>

#include "run/PatternTrial.h"

int main(int argc, char** argv)
{
    // The exit status is the whole answer: nothing is left to flush or to tidy up.
    _exit(PatternTrialMain(argc, argv));
}

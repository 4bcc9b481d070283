// sftrial: compiles a search's regular expression apart from the program that runs the search,
// which starts it, waits for it and kills it when it takes too long (see lib/run/PatternTrial.h).
#include "run/PatternTrial.h"

int main(int argc, char** argv)
{
    return PatternTrialMain(argc, argv);
}

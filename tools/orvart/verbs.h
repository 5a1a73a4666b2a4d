// The verbs of orvart; each takes the arguments after its name.
#pragma once

namespace art {

int VerbPack(int argc, char** argv);
int VerbCards(int argc, char** argv);

}  // namespace art

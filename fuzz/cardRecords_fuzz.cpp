// Card records: entry 0 of a card file, and an unpacked block of records and
// names on its own (which a fuzzer seldom reaches through the coder). Every
// record that parses has a name inside its set, and the table built from the
// records finds each of them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Gloabel.h"
#include "leBytes.h"

namespace {

void CheckSet(const CardSetRecords& set)
{
    for (const CARDDATA& c : set.records) {
        const size_t len = strlen(c.name);
        if (len && (c.name < set.names.data() || c.name + len >= set.names.data() + set.names.size())) abort();
    }
    CardTableSetupFromRecords(set.records, {});
    for (int i = 0; i < GlobalGetCardNum(); i++) {
        const CARDDATA* c = GlobalGetCardByIx(uint32_t(i));
        const CARDDATA* found = GlobalFindCard(c->cardNo, c->category);
        if (!found || found->cardNo != c->cardNo || found->category != c->category) abort();
    }
    CardTableRelease();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CardSetHeader header;
    CardSetRecords set;
    if (CardParseEntry0(data, size, header, set)) {
        if (set.records.size() != header.wCardNum) abort();
        CheckSet(set);
    }
    if (size >= 2 && CardParseRecords(data + 2, size - 2, LeGet16(data) % 512, set)) CheckSet(set);
    return 0;
}

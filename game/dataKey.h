// The data-file key of the keyed text files (form files, pack name lists,
// opponents' decks), shared by the game and the data tool. A data set keyed
// with another key is read by giving that key in the settings.
#pragma once

// Eleven ASCII letters and digits.
constexpr char DATAKEY_DEFAULT[] = "Rv7Qm2Lk9Xa";

// The key in use: the default until DataKeySet replaced it.
const char* DataKeyGet();
// Takes a key of 1 to 63 ASCII letters and digits; any other text answers 0
// and keeps the key in use.
int DataKeySet(const char* key);
// Takes the key of the INI key "datakey" in section "ORV" when one is set;
// a value that is no key is reported and the key in use stays.
void DataKeyLoadSetting();
// Back to the default, so a test starts clean.
void DataKeyReset();

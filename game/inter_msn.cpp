#include "inter_msn.h"

int32_t g_iIntmNpcNo = 0;

int IntmGetNpcNo() { return g_iIntmNpcNo; }

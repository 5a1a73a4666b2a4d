/*
 * Checks the lookup from object names to ids against fixed samples, near misses and the whole
 * table. The samples pin known ids, while the walk over the rows proves that table and lookup
 * agree.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "objIdTable.h"

TEST(ObjIdTableTest, KnownNamesGiveTheirIds)
{
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {
        {"_desktop_", 0},
        {"Form2_Form2", 1},
        {"icon_icon", 20},
        {"Form_deckedit_Form_deckedit", 67},
        {"Form_deckedit_BTN_checkplus", 212},
        {"Form_deckedit_BTN_checkclear", 213},
        {"Form_deckedit_PNL_deckcardbg", 218},
        {"form_worldselect_form_worldselect", 219},
        {"Form_yesnowindow_Form_yesnowindow", 240},
        {"Form_deckchoice_Form_deckchoice", 245},
        {"attention_attention", 316},
        {"Form_chrMsg_Form_chrMsg", 320},
        {"card_card", 355},
        {"card_PNL_pack", 373},
        {"form_battle_form_battle", 392},
        {"Form_TitleStart_BTN_Continue", 399},
        {"option_option", 400},
        {"option_BTN_speed3", 403},
        {"option_BTN_screens", 406},
        {"option_BTN_ok", 408},
    };
    for (const auto& c : cases) EXPECT_EQ(GetObjIdByName(c.name), c.id) << c.name;
}

TEST(ObjIdTableTest, UnknownNamesGiveMinusOne)
{
    // Names must match exactly: other case, a cut-off end, a trailing space and an empty name all
    // miss.
    for (const char* name : {"OPTION_BTN_OK", "option_btn_ok", "_DESKTOP_", "option_BTN_o", "option_BTN_ok ", ""})
        EXPECT_EQ(GetObjIdByName(name), -1) << name;
    EXPECT_EQ(GetObjIdByName(nullptr), -1);
}

TEST(ObjIdTableTest, RowsAreInIdOrderWithUniqueNamesAndAnEndRow)
{
    std::set<std::string> names;
    for (int i = 0; i < OBJID_NUM; i++) {
        // Each row's id equals its index, so the table can also be indexed by id.
        EXPECT_EQ(g_ObjIdTable[i].id, i);
        // insert reports false for a name already seen, which catches duplicates.
        EXPECT_TRUE(names.insert(g_ObjIdTable[i].name).second) << g_ObjIdTable[i].name;
        EXPECT_EQ(GetObjIdByName(g_ObjIdTable[i].name), i);
    }
    // The end row sits after the OBJID_NUM real ones.
    EXPECT_EQ(g_ObjIdTable[OBJID_NUM].id, -1);
}

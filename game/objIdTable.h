// The ids of the form objects that code refers to, found by full name
// ("_desktop_", or the form's name, "_" and the object's name).
#pragma once
#include <cstdint>

struct OBJIDROW {
    int32_t id;
    const char* name;
};

constexpr int OBJID_NUM = 409;
// OBJID_NUM rows in id order, then an end row of id -1.
extern const OBJIDROW g_ObjIdTable[OBJID_NUM + 1];

// The shape of the id callbacks handed to the id assignment over a form tree.
// It is given the object's full name, so the assignment can write a name that
// has no id to the log with that name and go on with the other objects.
using OBJIDPROC = int32_t (*)(const char* szFullName);

// The id of a full name, compared exactly (case included); -1 for none.
int32_t GetObjIdByName(const char* szFullName);

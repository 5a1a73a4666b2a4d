// A comma-separated table: every line of a StrControl split into cells, with
// double quotes around cells that hold commas and two double quotes inside
// them for one. The table is rectangular: short rows get empty cells.
#pragma once
#include <string>
#include <vector>

#include "strControl.h"

class CCsvTool : public StrControl {
public:
    int CommonProcOfAfterLoad(const char* text, int size, int strip) override;
    ~CCsvTool() override = default;
    void Clear() override;
    // The cell's text, or null (with a trace) outside the table.
    virtual const char* GetCellStr(int line, int column) const;
    int GetColumnNum() const { return m_iColumnNum; }
    // The cells the line itself holds; the table pads shorter lines with
    // empty cells. 0 outside the table.
    int GetCellNum(int line) const;

protected:
    int m_iColumnNum = 0;

private:
    std::vector<std::vector<std::string>> m_ppszData;
    std::vector<int> m_vCellNum;
};

/*
 * Turns loaded text into a table of cells inside the after-load hook, so the base class's load
 * functions fill it without being overridden. The base hook cuts the lines, then each line is
 * split into local arrays that replace the members only once every line has succeeded.
 */
#include "csvTool.h"

#include <new>

#include "log.h"

namespace {

char CsvEscape(char c) { return c; }
// Only a doubled quote is an escape, so a lone quote ends the quoted part: "a""b" becomes a"b.
bool CsvIsEscape(char c, char next) { return c == '"' && next == '"'; }

}  // namespace

int CCsvTool::CommonProcOfAfterLoad(const char* text, int size, int strip)
{
    try {
        if (!StrControl::CommonProcOfAfterLoad(text, size, strip)) ORV_THROW("!StrControl::CommonProcOfAfterLoad");
        std::vector<std::vector<std::string>> rows(m_StringNum);
        std::vector<int> cellNum(size_t(m_StringNum), 0);
        int columns = 0;
        StrControl cells;
        for (int i = 0; i < m_StringNum; i++) {
            // SplitStr appends to its output, so the cells of the previous line must go first.
            cells.Clear();
            if (!SplitStr(GetLine(i), cells, ',', '"', '"', CsvEscape, CsvIsEscape)) {
                DebugPrintf("i = %d\n", i);
                ORV_THROW("!SplitStr");
            }
            for (int j = 0; j < cells.GetStringNum(); j++) rows[i].emplace_back(cells.GetLine(j));
            cellNum[size_t(i)] = cells.GetStringNum();
            if (cells.GetStringNum() > columns) columns = cells.GetStringNum();
        }
        // The cell counts were taken before this padding, which is how GetCellNum can still tell a
        // missing cell from an empty one.
        for (auto& row : rows) row.resize(columns);
        m_ppszData.swap(rows);
        m_vCellNum.swap(cellNum);
        m_iColumnNum = columns;
        return 1;
    } catch (const char* e) {
        ORV_TRACE_CATCH(e);
        return 0;
    } catch (const std::bad_alloc&) {
        ORV_TRACE_CATCH("!m_ppszData");
        return 0;
    }
}

void CCsvTool::Clear()
{
    m_ppszData.clear();
    m_vCellNum.clear();
    m_iColumnNum = 0;
    StrControl::Clear();
}

int CCsvTool::GetCellNum(int line) const
{
    return line >= 0 && size_t(line) < m_vCellNum.size() ? m_vCellNum[size_t(line)] : 0;
}

const char* CCsvTool::GetCellStr(int line, int column) const
{
    if (line < 0 || line >= m_StringNum || column < 0 || column >= m_iColumnNum) {
        DebugPrintf("line = %d, m_StringNum = %d, column = %d, m_iColumnNum = %d\n", line, m_StringNum, column,
                    m_iColumnNum);
        DebugPrintf("%s :%s\n", "CCsvTool::GetCellStr", "range error");
        return nullptr;
    }
    return m_ppszData[line][column].c_str();
}

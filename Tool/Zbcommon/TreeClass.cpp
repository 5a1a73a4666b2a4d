#include "TreeClass.h"

#include <cstdio>
#include <new>
#include <vector>

#include "log.h"

namespace {

CTree* ChainEnd(CTree* node)
{
    while (node->GetNext()) node = node->GetNext();
    return node;
}

}  // namespace

CTree::~CTree()
{
    // The first-child and next-sibling links form a binary tree; rotating
    // every first child up into the sibling chain empties it node by node
    // without recursion or allocation.
    CTree* root = m_pChild;
    m_pChild = nullptr;
    CTree* rest = m_pNext;
    m_pNext = nullptr;
    for (CTree* chain : {root, rest}) {
        while (chain) {
            if (CTree* child = chain->m_pChild) {
                chain->m_pChild = child->m_pNext;
                child->m_pNext = chain;
                chain = child;
            } else {
                CTree* next = chain->m_pNext;
                chain->m_pNext = nullptr;
                delete chain;
                chain = next;
            }
        }
    }
}

int CTree::IsCreated() const { return m_Name && m_FullName; }

int CTree::AddSibling(CTree* pNode, CTree* after, int atEnd)
{
    if (!pNode) return 0;
    CTree* behind = this;
    if (!after && atEnd) {
        behind = ChainEnd(this);
    } else if (after && after != this) {
        behind = m_pNext;
        while (behind && behind != after) behind = behind->m_pNext;
        if (!behind) return 0;
    }
    // Only a chain that lands in the middle needs its end found, so putting a
    // node in front of a long chain of children stays cheap.
    if (behind->m_pNext) ChainEnd(pNode)->m_pNext = behind->m_pNext;
    behind->m_pNext = pNode;
    return 1;
}

int CTree::AddChild(CTree* pNode, CTree* parentToFind, CTree* after, int atEnd)
{
    if (!pNode) return 0;
    if (parentToFind && parentToFind != this) {
        CTree* found = FindNode(parentToFind);
        return found ? found->AddChild(pNode, nullptr, after, atEnd) : 0;
    }
    if (atEnd) {
        if (!m_pChild) m_pChild = pNode;
        else if (!m_pChild->AddSibling(pNode, after, 1)) return 0;
    } else {
        // Checked first, so a missing after changes nothing.
        CTree* behind = pNode;
        while (after && behind && behind != after) behind = behind->m_pNext;
        if (!behind) return 0;
        CTree* former = m_pChild;
        m_pChild = pNode;
        if (former) pNode->AddSibling(former, after, 1);
    }
    pNode->SetParent(this);
    return 1;
}

int CTree::SetParent(CTree* pParent)
{
    m_pParent = pParent;
    return 1;
}

int CTree::Create(const char* name, const char* fullName, uint32_t id)
{
    if (m_Name || m_FullName || !name) return 0;
    try {
        m_Name = name;
        if (fullName) {
            m_FullName = fullName;
        } else {
            char digits[9];
            snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(id));
            m_FullName = std::string(name) + digits;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

CTree** CTree::FindLink(const CTree* pNode)
{
    // Depth-first, a node's first-child chain before its next sibling.
    std::vector<CTree*> pending{this};
    while (!pending.empty()) {
        CTree* n = pending.back();
        pending.pop_back();
        if (n->m_pChild == pNode) return &n->m_pChild;
        if (n->m_pNext == pNode) return &n->m_pNext;
        if (n->m_pNext) pending.push_back(n->m_pNext);
        if (n->m_pChild) pending.push_back(n->m_pChild);
    }
    return nullptr;
}

CTree* CTree::FindNode(const CTree* pNode)
{
    CTree** link = FindLink(pNode);
    return link ? *link : nullptr;
}

int CTree::DelTree(CTree* pNode)
{
    try {
        if (!pNode) ORV_THROW("!pNode");
        if (pNode == this) ORV_THROW("can't delete self");
        CTree** link = FindLink(pNode);
        if (!link) return 1;
        *link = pNode->m_pNext;
        pNode->m_pNext = nullptr;
        delete pNode;
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CTree::DelTree", e);
        return 0;
    }
}

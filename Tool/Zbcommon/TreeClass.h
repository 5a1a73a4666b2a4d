// The n-ary tree node under the form objects and the condition trees. A node
// owns its first child and its next sibling, so deleting a node deletes its
// subtree and every sibling after it; DelTree unlinks a node first, so only
// its subtree goes. Deleting and searching never recurse, so trees of any
// depth and chains of any length are safe; a node's derived destructor runs
// after its links were taken apart, so it does not see its children.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

class CObj {};

class CTree : public CObj {
public:
    CTree() = default;
    CTree(const CTree&) = delete;
    CTree& operator=(const CTree&) = delete;

    virtual ~CTree();
    virtual int IsCreated() const;
    // Without after: at the end of this node's chain (atEnd) or directly
    // behind this node; with after: directly behind after, searched for in
    // the chain from this node. A node that brings a chain of its own keeps it.
    virtual int AddSibling(CTree* pNode, CTree* after, int atEnd);
    // Adds pNode as a child of this node, or of parentToFind searched for
    // among this node's descendants and following siblings: as the last child
    // (atEnd, or behind after) or as the first child.
    virtual int AddChild(CTree* pNode, CTree* parentToFind, CTree* after, int atEnd);
    virtual int SetParent(CTree* pParent);
    // fullName null: the name followed by the id as eight hexadecimal digits.
    virtual int Create(const char* name, const char* fullName, uint32_t id);

    // Unlinks pNode from among this node's descendants and following siblings
    // and deletes it with its subtree. A node that is not found answers 1.
    int DelTree(CTree* pNode);

    // Null until Create gave them.
    const char* GetName() const { return m_Name ? m_Name->c_str() : nullptr; }
    const char* GetFullName() const { return m_FullName ? m_FullName->c_str() : nullptr; }
    CTree* GetChild() const { return m_pChild; }
    CTree* GetNext() const { return m_pNext; }
    CTree* GetParent() const { return m_pParent; }

protected:
    CTree* m_pChild = nullptr;
    CTree* m_pNext = nullptr;
    CTree* m_pParent = nullptr;

private:
    // The link (a first-child or next-sibling link below or behind this node)
    // that points at the node, or null.
    CTree** FindLink(const CTree* pNode);
    CTree* FindNode(const CTree* pNode);

    std::optional<std::string> m_Name;
    std::optional<std::string> m_FullName;
};

/*
 * These tests build small trees of named nodes and check them by walking from the first child
 * along the next-sibling links. Nodes live on the heap once they are handed to a tree, and a
 * shared counter, reset before each test, rises and falls with their construction and destruction.
 * Comparing it before and after a deletion shows how much was freed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TreeClass.h"

namespace {

// Counts the nodes alive, so tests see what a deletion freed.
int g_Alive = 0;

struct Node : CTree {
    explicit Node(const char* name) { Create(name, nullptr, 0); g_Alive++; }
    ~Node() override { g_Alive--; }
};

std::string Children(const CTree& parent)
{
    std::string s;
    for (const CTree* n = parent.GetChild(); n; n = n->GetNext()) s += n->GetName();
    return s;
}

class TreeTest : public testing::Test {
protected:
    void SetUp() override { g_Alive = 0; }
};

TEST_F(TreeTest, CreateGivesNamesOnce)
{
    CTree t;
    EXPECT_EQ(t.IsCreated(), 0);
    EXPECT_EQ(t.Create(nullptr, nullptr, 1), 0);
    // The refused call above left t uncreated, so this one still succeeds. With no full name
    // given, the number is appended to the name as eight hex digits: 255 becomes 000000ff.
    ASSERT_EQ(t.Create("BTN_OK", nullptr, 255), 1);
    EXPECT_STREQ(t.GetFullName(), "BTN_OK000000ff");
    EXPECT_EQ(t.Create("other", "full", 1), 0);
    EXPECT_STREQ(t.GetName(), "BTN_OK");
    EXPECT_EQ(t.IsCreated(), 1);
    CTree u;
    ASSERT_EQ(u.Create("PNL_a", "form_PNL_a", 3), 1);
    EXPECT_STREQ(u.GetFullName(), "form_PNL_a");
}

TEST_F(TreeTest, AddsChildrenAtEitherEnd)
{
    {
        Node root("r");
        for (const char* n : {"A", "B", "C"}) ASSERT_EQ(root.AddChild(new Node(n), nullptr, nullptr, 1), 1);
        EXPECT_EQ(Children(root), "ABC");
        for (const CTree* n = root.GetChild(); n; n = n->GetNext()) EXPECT_EQ(n->GetParent(), &root);

        Node first("r");
        for (const char* n : {"A", "B", "C"}) ASSERT_EQ(first.AddChild(new Node(n), nullptr, nullptr, 0), 1);
        EXPECT_EQ(Children(first), "CBA");
        for (const CTree* n = first.GetChild(); n; n = n->GetNext()) EXPECT_EQ(n->GetParent(), &first);

        // Behind a given child, and into a parent found deeper in the tree.
        CTree* b = root.GetChild()->GetNext();
        // The third argument names the sibling to insert behind, so x lands between B and C.
        ASSERT_EQ(root.AddChild(new Node("x"), nullptr, b, 1), 1);
        EXPECT_EQ(Children(root), "ABxC");
        ASSERT_EQ(root.AddChild(new Node("y"), b, nullptr, 1), 1);
        ASSERT_EQ(root.AddChild(new Node("z"), b, nullptr, 1), 1);
        EXPECT_EQ(Children(*b), "yz");
        EXPECT_EQ(b->GetChild()->GetParent(), b);
        Node stranger("s");
        // A refused node still belongs to the caller, which therefore deletes it.
        Node* lost = new Node("l");
        EXPECT_EQ(root.AddChild(lost, &stranger, nullptr, 1), 0);
        delete lost;
        EXPECT_EQ(root.AddChild(nullptr, nullptr, nullptr, 1), 0);
    }
    // Checked outside the block because the roots on the stack free their children only when they
    // go out of scope.
    EXPECT_EQ(g_Alive, 0);
}

TEST_F(TreeTest, AddSiblingPlacesNodes)
{
    Node a("a");
    ASSERT_EQ(a.AddSibling(new Node("c"), nullptr, 1), 1);
    // Flag 0 without a reference node inserts directly behind a, ahead of c.
    ASSERT_EQ(a.AddSibling(new Node("b"), nullptr, 0), 1);
    CTree* c = a.GetNext()->GetNext();
    ASSERT_EQ(a.AddSibling(new Node("d"), c, 0), 1);
    std::string order;
    for (const CTree* n = &a; n; n = n->GetNext()) order += n->GetName();
    EXPECT_EQ(order, "abcd");
    Node stranger("s");
    Node* refused = new Node("e");
    EXPECT_EQ(a.AddSibling(refused, &stranger, 0), 0);
    delete refused;
}

TEST_F(TreeTest, DelTreeRemovesOnlyTheNodeAndItsSubtree)
{
    Node root("r");
    for (const char* n : {"A", "B", "C"}) root.AddChild(new Node(n), nullptr, nullptr, 1);
    CTree* b = root.GetChild()->GetNext();
    b->AddChild(new Node("b1"), nullptr, nullptr, 1);
    b->AddChild(new Node("b2"), nullptr, nullptr, 1);
    EXPECT_EQ(g_Alive, 6);
    // Six nodes become three: b, b1 and b2 go. C follows b and must be unhooked from it first,
    // since destroying a node takes its following siblings along. The pointer b dangles
    // afterwards.
    ASSERT_EQ(root.DelTree(b), 1);
    EXPECT_EQ(Children(root), "AC");
    EXPECT_EQ(g_Alive, 3);

    Node stranger("s");
    // A node from outside the tree also yields 1, so the result does not tell whether anything was
    // removed.
    EXPECT_EQ(root.DelTree(&stranger), 1);
    EXPECT_EQ(Children(root), "AC");
    EXPECT_EQ(root.DelTree(nullptr), 0);
    EXPECT_EQ(root.DelTree(&root), 0);
    ASSERT_EQ(root.DelTree(root.GetChild()), 1);
    EXPECT_EQ(Children(root), "C");
}

TEST_F(TreeTest, DestroyingANodeTakesItsFollowingSiblings)
{
    Node* a = new Node("A");
    a->AddSibling(new Node("B"), nullptr, 1);
    a->AddSibling(new Node("C"), nullptr, 1);
    a->GetNext()->AddChild(new Node("b1"), nullptr, nullptr, 1);
    EXPECT_EQ(g_Alive, 4);
    delete a;
    EXPECT_EQ(g_Alive, 0);
}

TEST_F(TreeTest, DeepTreesAndLongChainsDeleteWithoutRecursion)
{
    // Far deeper than a recursive deletion could go on a default stack.
    const int depth = 300000;
    {
        Node* root = new Node("root");
        CTree* deep = root;
        for (int i = 0; i < depth; i++) {
            CTree* n = new Node("d");
            deep->AddChild(n, nullptr, nullptr, 0);
            deep = n;
        }
        CTree* tail = root->GetChild();
        // Each s goes directly behind tail, giving a sibling chain as long as the tree is deep:
        // 300000 + 300000 + the root = 600001 nodes.
        for (int i = 0; i < depth; i++) tail->AddSibling(new Node("s"), nullptr, 0);
        EXPECT_EQ(g_Alive, 2 * depth + 1);
        EXPECT_EQ(root->DelTree(deep), 1);
        delete root;
    }
    EXPECT_EQ(g_Alive, 0);
}

}  // namespace

// OL_List ownership and move rules, with elements that count their destructions.
#include "geometry/ol_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

namespace {

struct Counted : OL_Object {
    explicit Counted(int* deaths, int v = 0) : deaths(deaths), value(v) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
    int value;
};

std::vector<int> Values(const OL_List& list)
{
    std::vector<int> out;
    for (OL_Object* e = list.GetHead(); e; e = list.GetNext(e)) out.push_back(static_cast<Counted*>(e)->value);
    return out;
}

// Each element is handed to the list with AddTail, and from then on the list owns it. The test
// then checks that Clear and the list's destructor each delete every element they hold exactly
// once.
TEST(OL_List, ClearAndDestructionDeleteEachElementOnce)
{
    int deaths = 0;
    {
        OL_List list;
        for (int i = 0; i < 3; ++i) list.AddTail(new Counted(&deaths, i));
        // Clear deletes all three elements, so deaths goes from 0 to 3. The list is left empty and
        // can still be used, as the AddTail further down shows.
        list.Clear();
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.GetHead(), nullptr);
        // This fourth element is left for the list's destructor, which must delete it: deaths
        // reaches 4 only when the scope closes.
        list.AddTail(new Counted(&deaths));
    }
    EXPECT_EQ(deaths, 4);
}

TEST(OL_List, InsertionsRefuseElementsThatAlreadyHaveAList)
{
    int deaths = 0;
    OL_List a, b;
    auto* e = new Counted(&deaths, 1);
    // AddTail, AddHead, InsertFront and InsertBehind return 1 when they link the element and 0
    // when they refuse it.
    ASSERT_EQ(a.AddTail(e), 1);
    // Adding e again to the list that already holds it is refused, so an element never appears
    // twice in a list.
    EXPECT_EQ(a.AddTail(e), 0);
    // A second list refuses e as well, because e already reports a list of its own.
    EXPECT_EQ(b.AddHead(e), 0);
    auto* f = new Counted(&deaths, 2);
    // The position e belongs to a, not b, so the insert into b is refused and f stays free. That
    // is what lets the next line put f into a.
    EXPECT_EQ(b.InsertFront(f, e), 0) << "the position is in another list";
    // f goes behind e, giving 1,2. Then g goes in front of e, giving 0,1,2.
    EXPECT_EQ(a.InsertBehind(f, e), 1);
    auto* g = new Counted(&deaths, 0);
    EXPECT_EQ(a.InsertFront(g, e), 1);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(b.Count(), 0);
    // IsInList and FindObject test membership of this particular list. The element's membership of
    // some other list does not count.
    EXPECT_EQ(a.IsInList(e), 1);
    EXPECT_EQ(b.IsInList(e), 0);
    EXPECT_EQ(a.FindObject(e), e);
    EXPECT_EQ(b.FindObject(e), nullptr);
}

TEST(OL_List, GoOutGivesThePredecessorAndTheElementBackUndeleted)
{
    int deaths = 0;
    OL_List list, other;
    auto* first = new Counted(&deaths, 1);
    auto* second = new Counted(&deaths, 2);
    list.AddTail(first);
    list.AddTail(second);

    // GoOut on a list that does not hold the element returns null and leaves the element where it
    // is.
    EXPECT_EQ(other.GoOut(first), nullptr) << "not that list's element";
    // Taking out the head returns its predecessor, which is the list's sentinel rather than null.
    // The element is unlinked but not deleted.
    OL_Object* before = list.GoOut(first);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(list.GetNext(before), second) << "the sentinel leads to the new first element";
    EXPECT_EQ(first->GetStoredIn(), nullptr);
    EXPECT_EQ(deaths, 0);

    EXPECT_EQ(list.GoIn(first), 1) << "back behind the predecessor it left";
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));

    // The element's own GoOut unlinks it from whatever list holds it, so the count drops from 2 to
    // 1.
    second->GoOut();
    EXPECT_EQ(list.Count(), 1);
    // Once it is out of the list nothing owns it, so the test deletes it. The element first is
    // still in the list and is deleted with it.
    delete second;
    EXPECT_EQ(deaths, 1);
}

TEST(OL_List, ReplaceKeepsTheCountAndReturnsTheOldElementFree)
{
    int deaths = 0;
    OL_List list;
    auto* old = new Counted(&deaths, 1);
    list.AddTail(new Counted(&deaths, 0));
    list.AddTail(old);
    list.AddTail(new Counted(&deaths, 2));
    auto* fresh = new Counted(&deaths, 9);
    // Replace links fresh in old's place. The values 0,1,2 become 0,9,2 and the count stays at 3.
    ASSERT_EQ(list.Replace(fresh, old), 1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 9, 2}));
    EXPECT_EQ(old->GetStoredIn(), nullptr);
    // spare lives on the stack. The refused Replace never links it, so its own destructor runs at
    // scope end without a list.
    Counted spare(&deaths, 5);
    EXPECT_EQ(list.Replace(&spare, old), 0) << "old is no longer in the list";
    // This call is refused because fresh already belongs to a list, even though the position is
    // valid.
    EXPECT_EQ(list.Replace(fresh, list.GetHead()), 0) << "fresh already has a list";
    EXPECT_EQ(deaths, 0);
    // Replace freed old without deleting it, so the caller owns old and must delete it.
    delete old;
    EXPECT_EQ(deaths, 1);
}

TEST(OL_List, AppendAndCopyFromMoveElements)
{
    int deaths = 0;
    OL_List a, b, c;
    a.AddTail(new Counted(&deaths, 1));
    b.AddTail(new Counted(&deaths, 2));
    b.AddTail(new Counted(&deaths, 3));

    // Append moves b's elements, in order, onto a's tail. b is left empty, and each moved element
    // now reports a as its list.
    a.Append(&b);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.GetHead(), nullptr);
    EXPECT_EQ(a.GetTail()->GetStoredIn(), &a);

    // Appending the list to itself, appending null and appending an empty list all change nothing:
    // the count stays at 3.
    a.Append(&a);
    a.Append(nullptr);
    a.Append(&b);
    EXPECT_EQ(a.Count(), 3);

    c.AddTail(new Counted(&deaths, 7));
    // CopyFrom moves elements only into an empty list. Into c, which holds 7, it does nothing, and
    // a keeps its three.
    c.CopyFrom(&a);
    EXPECT_EQ(Values(c), (std::vector<int>{7})) << "into a non-empty list nothing happens";
    EXPECT_EQ(a.Count(), 3);
    // Into the empty list b it moves all of a's elements and empties a. Nothing is deleted, so
    // deaths stays at 0.
    b.CopyFrom(&a);
    EXPECT_EQ(Values(b), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(deaths, 0);
}

// Appending a longer list hands its ring over to the shorter list: every element must then
// belong to the list that holds it, and both lists must go on working.
TEST(OL_List, AppendingALongerListKeepsEveryElementsList)
{
    int deaths = 0;
    {
        OL_List shorter, longer, empty;
        auto* own = new Counted(&deaths, 1);
        shorter.AddTail(own);
        std::vector<Counted*> moved;
        for (int v = 2; v <= 4; ++v) {
            moved.push_back(new Counted(&deaths, v));
            longer.AddTail(moved.back());
        }
        shorter.Append(&longer);
        EXPECT_EQ(Values(shorter), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(shorter.Count(), 4);
        // Every element must report shorter as its list, including the three that came from
        // longer, and longer must not find any of them.
        for (OL_Object* e = shorter.GetHead(); e; e = shorter.GetNext(e)) {
            EXPECT_EQ(e->GetStoredIn(), &shorter);
            EXPECT_EQ(longer.IsInList(e), 0);
        }
        // The first moved element's predecessor is shorter's old tail, so the two rings are joined
        // with no gap.
        EXPECT_EQ(shorter.GetPres(moved.front()), own);
        EXPECT_EQ(longer.Count(), 0);
        EXPECT_EQ(longer.GetHead(), nullptr);

        // The list that gave its elements away takes new ones, and they stay its own.
        auto* later = new Counted(&deaths, 9);
        longer.AddTail(later);
        EXPECT_EQ(later->GetStoredIn(), &longer);
        EXPECT_EQ(shorter.IsInList(later), 0);
        EXPECT_EQ(Values(longer), (std::vector<int>{9}));

        // An empty list takes a whole list the same way; elements leave and die from there.
        empty.Append(&shorter);
        EXPECT_EQ(Values(empty), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(own->GetStoredIn(), &empty);
        // Deleting the element with value 3 unlinks it from empty, leaving 1,2,4, and deaths
        // becomes 1.
        delete moved[1];
        EXPECT_EQ(Values(empty), (std::vector<int>{1, 2, 4}));
        shorter.AddTail(new Counted(&deaths, 5));
        EXPECT_EQ(Values(shorter), (std::vector<int>{5}));
        EXPECT_EQ(deaths, 1);
    }
    // Six elements were made in all: own, three moved, later and 5. One was deleted by hand; the
    // three lists' destructors delete the other five.
    EXPECT_EQ(deaths, 6);
}

// AppendAll joins the lists in their order whatever order the renaming runs in, passing over
// null, empty and the target itself, into an empty list or behind what a list holds.
TEST(OL_List, AppendAllJoinsInListOrderWhateverOrderTheRenamingRunsIn)
{
    // The case runs twice: once with an empty target and once with a target that already holds
    // value 0.
    for (const bool targetHasOne : {false, true}) {
        SCOPED_TRACE(targetHasOne ? "behind an element" : "into an empty list");
        int deaths = 0;
        OL_List target, a, empty, b, c;
        if (targetHasOne) target.AddTail(new Counted(&deaths, 0));
        a.AddTail(new Counted(&deaths, 1));
        a.AddTail(new Counted(&deaths, 2));
        b.AddTail(new Counted(&deaths, 3));
        for (int v = 4; v <= 6; ++v) c.AddTail(new Counted(&deaths, v));
        // The array holds null, empty twice and the target itself. These must be passed over,
        // while a, b and c join in array order.
        OL_List* lists[] = {nullptr, &empty, &a, &target, &b, &empty, &c};
        // The runner receives a count and a per-index work function. This one calls work from the
        // last index down to 0, so the result must not depend on the order the per-list work runs
        // in.
        target.AppendAll(lists, std::size(lists), [](size_t count, const std::function<void(size_t)>& work) {
            // The loop k-- > 0 visits count-1 down to 0 and stops without wrapping the unsigned k.
            for (size_t k = count; k-- > 0;) work(k);
        });
        std::vector<int> expected{1, 2, 3, 4, 5, 6};
        if (targetHasOne) expected.insert(expected.begin(), 0);
        EXPECT_EQ(Values(target), expected);
        EXPECT_EQ(target.Count(), static_cast<int>(expected.size()));
        for (OL_Object* e = target.GetHead(); e; e = target.GetNext(e)) EXPECT_EQ(e->GetStoredIn(), &target);
        for (OL_List* l : {&a, &b, &c, &empty}) {
            EXPECT_EQ(l->Count(), 0);
            EXPECT_EQ(l->GetHead(), nullptr);
        }
        a.AddTail(new Counted(&deaths, 8));
        EXPECT_EQ(Values(a), (std::vector<int>{8}));
    }
}

// TakeRuns hands the elements out in order, whatever order the renaming runs in; a call
// that does not describe the list as it is moves nothing.
TEST(OL_List, TakeRunsHandsOutTheElementsInOrder)
{
    // The TakeRuns calls here always use the reversed runner.
    int deaths = 0;
    {
        OL_List source, first, second, third;
        std::vector<Counted*> all;
        for (int v = 1; v <= 6; ++v) {
            all.push_back(new Counted(&deaths, v));
            source.AddTail(all.back());
        }
        const auto reversed = [](size_t count, const std::function<void(size_t)>& work) {
            for (size_t k = count; k-- > 0;) work(k);
        };
        OL_List* into[] = {&first, &second, &third};
        // Counts that do not add up, a last element out of place, or a list that is not empty.
        const int32_t wrongCounts[] = {1, 2, 2};
        // Each entry of lasts is the final element of one run: value 1, then 3, then 6.
        OL_Object* lasts[] = {all[0], all[2], all[5]};
        source.TakeRuns(lasts, wrongCounts, into, 3, reversed);
        // In this set the last run ends at value 5, which is not the tail, so again nothing moves.
        OL_Object* notTail[] = {all[0], all[2], all[4]};
        const int32_t counts[] = {1, 2, 3};
        source.TakeRuns(notTail, counts, into, 3, reversed);
        // third is no longer empty, so even the valid lasts and counts are refused. source still
        // holds 1 to 6.
        third.AddTail(new Counted(&deaths, 9));
        source.TakeRuns(lasts, counts, into, 3, reversed);
        EXPECT_EQ(Values(source), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        // Clear deletes the 9, bringing deaths to 1, and empties third for the call that succeeds.
        third.Clear();

        // With counts 1, 2 and 3 and these lasts, the elements 1 to 6 split into {1}, {2,3} and
        // {4,5,6}.
        source.TakeRuns(lasts, counts, into, 3, reversed);
        EXPECT_EQ(source.Count(), 0);
        EXPECT_EQ(source.GetHead(), nullptr);
        EXPECT_EQ(Values(first), (std::vector<int>{1}));
        EXPECT_EQ(Values(second), (std::vector<int>{2, 3}));
        EXPECT_EQ(Values(third), (std::vector<int>{4, 5, 6}));
        for (OL_List* l : into) {
            for (OL_Object* e = l->GetHead(); e; e = l->GetNext(e)) EXPECT_EQ(e->GetStoredIn(), l);
            // Each run's head has no predecessor, so the run is cut cleanly away from the element
            // before it in source.
            EXPECT_EQ(l->GetPres(l->GetHead()), nullptr);
        }
        EXPECT_EQ(second.Count(), 2);
        // Every list goes on working: the source takes new elements, the runs give theirs up.
        source.AddTail(new Counted(&deaths, 7));
        EXPECT_EQ(Values(source), (std::vector<int>{7}));
        delete all[4];
        EXPECT_EQ(Values(third), (std::vector<int>{4, 6}));
        first.Append(&third);
        EXPECT_EQ(Values(first), (std::vector<int>{1, 4, 6}));
        EXPECT_EQ(deaths, 2);
    }
    // Eight elements were made (values 1 to 6, 9 and 7). Two were deleted earlier; the list
    // destructors delete the other six.
    EXPECT_EQ(deaths, 8);
}

TEST(OL_List, DestroyingAnElementStillInAListUnlinksIt)
{
    int deaths = 0;
    OL_List list;
    auto* middle = new Counted(&deaths, 2);
    list.AddTail(new Counted(&deaths, 1));
    list.AddTail(middle);
    list.AddTail(new Counted(&deaths, 3));
    // Deleting a linked element takes it out of its list, and the count goes from 3 to 2. The two
    // remaining elements die with the list.
    delete middle;
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
}

TEST(OL_List, NullListHeadAndWalkEnds)
{
    int deaths = 0;
    const OL_List* none = nullptr;
    // The static GetHead accepts a null list and returns null.
    EXPECT_EQ(OL_List::GetHead(none), nullptr);
    OL_List list;
    auto* only = new Counted(&deaths);
    list.AddTail(only);
    EXPECT_EQ(OL_List::GetHead(&list), only);
    // For a single element both neighbours are null, so the walk never exposes the sentinel.
    // GetNext(nullptr) also returns null.
    EXPECT_EQ(list.GetNext(only), nullptr);
    EXPECT_EQ(list.GetPres(only), nullptr);
    EXPECT_EQ(list.GetNext(nullptr), nullptr);
}

}  // namespace

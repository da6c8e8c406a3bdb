// OL_Object and OL_List: constant-time membership, insertion and removal; whole-list moves
// in the time of the smaller side.
#include "geometry/ol_list.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

OL_Object::~OL_Object()
{
    // An element still linked is unlinked through the list that holds its ring now, which after a
    // Splice may differ from the list it was added to.
    if (owner_) owner_->list->GoOut(this);
}

void OL_Object::GoOut()
{
    if (owner_) owner_->list->GoOut(this);
}

OL_List::OL_List() : sentinel_(new OL_Ring)
{
    sentinel_->next_ = sentinel_;
    sentinel_->prev_ = sentinel_;
    // The sentinel names its own ring, so IsInList is true for it; FindObject, GoOut and Replace
    // exclude it by identity, while InsertFront and InsertBehind accept it as pos: behind it is
    // the head, in front of it the tail.
    sentinel_->owner_ = sentinel_;
    sentinel_->list = this;
}

OL_List::~OL_List()
{
    Clear();
    // Cleared so that the sentinel's own destructor finds no owner and does not call back into
    // this list.
    sentinel_->owner_ = nullptr;
    delete sentinel_;
}

void OL_List::Link(OL_Object* e, OL_Object* before, OL_Object* after)
{
    e->prev_ = before;
    e->next_ = after;
    before->next_ = e;
    after->prev_ = e;
    e->owner_ = sentinel_;
    ++count_;
}

int OL_List::AddTail(OL_Object* e)
{
    // An element already in any list, this one included, is refused with 0.
    if (!e || e->owner_) return 0;
    Link(e, sentinel_->prev_, sentinel_);
    return 1;
}

int OL_List::AddHead(OL_Object* e)
{
    if (!e || e->owner_) return 0;
    Link(e, sentinel_, sentinel_->next_);
    return 1;
}

int OL_List::InsertFront(OL_Object* e, OL_Object* pos)
{
    if (!e || e->owner_ || !pos || pos->owner_ != sentinel_) return 0;
    Link(e, pos->prev_, pos);
    return 1;
}

int OL_List::InsertBehind(OL_Object* e, OL_Object* pos)
{
    if (!e || e->owner_ || !pos || pos->owner_ != sentinel_) return 0;
    Link(e, pos, pos->next_);
    return 1;
}

int OL_List::Replace(OL_Object* newElement, OL_Object* oldElement)
{
    if (!newElement || newElement->owner_ || !oldElement || oldElement == sentinel_ || oldElement->owner_ != sentinel_)
        return 0;
    newElement->prev_ = oldElement->prev_;
    newElement->next_ = oldElement->next_;
    oldElement->prev_->next_ = newElement;
    oldElement->next_->prev_ = newElement;
    newElement->owner_ = sentinel_;
    // The count is unchanged; oldElement keeps its old prev_, so GoIn can put it back behind its
    // former predecessor while that is still in this list.
    oldElement->owner_ = nullptr;
    return 1;
}

OL_Object* OL_List::GoOut(OL_Object* e)
{
    if (!e || e->owner_ != sentinel_ || e == sentinel_ || count_ <= 0) return nullptr;
    OL_Object* before = e->prev_;
    before->next_ = e->next_;
    e->next_->prev_ = before;
    // prev_ and next_ still point at the old neighbours for GoIn: in A, B, C, GoOut(B) returns A,
    // and GoIn(B) puts B back behind A.
    e->owner_ = nullptr;
    --count_;
    return before;
}

int OL_List::GoIn(OL_Object* e)
{
    // Refused when the remembered predecessor has left this list as well; the sentinel still
    // counts, so a former head goes back to the head.
    if (!e || e->owner_ || !e->prev_ || e->prev_->owner_ != sentinel_) return 0;
    OL_Object* before = e->prev_;
    Link(e, before, before->next_);
    return 1;
}

int OL_List::IsInList(OL_Object* e) const { return e && e->owner_ == sentinel_ ? 1 : 0; }

OL_Object* OL_List::FindObject(OL_Object* e) const { return IsInList(e) && e != sentinel_ ? e : nullptr; }

void OL_List::Clear()
{
    OL_Object* e = sentinel_->next_;
    while (e != sentinel_) {
        OL_Object* following = e->next_;
        // GoOut clears owner_, so the destructor's own GoOut does nothing; following was read
        // before the delete frees e.
        GoOut(e);
        delete e;
        e = following;
    }
}

void OL_List::Rename(const OL_Ring* from, OL_Ring* into)
{
    // Walks the whole ring: this is the per-element cost that Splice keeps to the smaller side.
    for (OL_Object* e = from->next_; e != from; e = e->next_) e->owner_ = into;
}

void OL_List::LinkChain(OL_Ring* from, OL_Object* before)
{
    OL_Object* first = from->next_;
    if (first == from) return;
    OL_Object* last = from->prev_;
    OL_Object* after = before->next_;
    before->next_ = first;
    first->prev_ = before;
    last->next_ = after;
    after->prev_ = last;
    from->next_ = from;
    from->prev_ = from;
}

void OL_List::Splice(OL_List* other)
{
    // The elements of the smaller side are renamed into the other's ring. When that is this
    // list's, its elements go in front of other's and the lists swap rings, so this list ends
    // with the joined ring and other with an empty one.
    const bool takeRing = other->count_ > count_;
    OL_Ring* into = takeRing ? other->sentinel_ : sentinel_;
    OL_Ring* from = takeRing ? sentinel_ : other->sentinel_;
    Rename(from, into);
    // Example: this list holds 2 and other 5: the 2 are renamed and linked in front of other's 5,
    // and the swap makes the 7 this list's; with equal counts other's elements are renamed
    // instead.
    LinkChain(from, takeRing ? into : into->prev_);
    if (takeRing) {
        std::swap(sentinel_, other->sentinel_);
        // The rings' list fields follow the swap, so GetStoredIn of the elements that were not
        // renamed answers this list.
        sentinel_->list = this;
        other->sentinel_->list = other;
    }
    count_ += other->count_;
    other->count_ = 0;
}

void OL_List::AppendAll(OL_List* const* lists, size_t count, const ForEachIndex& forEach)
{
    // Renaming leaves counts unchanged, so both passes below pick the same lists.
    const auto joins = [&](size_t k) { return lists[k] && lists[k] != this && lists[k]->count_ > 0; };
    size_t from = 0;
    // An empty list takes the first ring whole.
    if (count_ == 0) {
        while (from < count && !joins(from)) ++from;
        if (from == count) return;
        // Splice into an empty list takes the other ring whole, so that list costs no renames.
        Splice(lists[from++]);
    }
    if (from == count) return;
    forEach(count - from, [&](size_t k) {
        // The elements now name this ring but stay linked in their old one until the serial pass
        // below.
        if (joins(from + k)) Rename(lists[from + k]->sentinel_, sentinel_);
    });
    for (size_t k = from; k < count; ++k) {
        if (!joins(k)) continue;
        // Linked serially in index order, since each link touches this ring's tail.
        LinkChain(lists[k]->sentinel_, sentinel_->prev_);
        count_ += lists[k]->count_;
        lists[k]->count_ = 0;
    }
}

void OL_List::Distribute(OL_Object* const* elements, const uint8_t* tags, size_t count, OL_List* const* into,
                         size_t lists, const ForEachIndex& forEach)
{
    if (count == 0 || count != static_cast<size_t>(count_)) return;
    // Each part links its elements into one chain per list; the chains are then linked to the
    // lists' tails part by part, in order.
    struct Chain {
        OL_Object* first = nullptr;
        OL_Object* last = nullptr;
        int32_t count = 0;
    };
    constexpr size_t kElementsPerPart = 4096;
    constexpr size_t kMaxParts = 64;
    // Example: 10000 elements give 2 parts, 0–4999 and 5000–9999; below 8192 there is one part,
    // and from 262144 on there are 64.
    const size_t parts = std::clamp<size_t>(count / kElementsPerPart, 1, kMaxParts);
    // One row of chains per part, so parallel parts never write the same Chain.
    std::vector<Chain> chains(parts * lists);
    forEach(parts, [&](size_t part) {
        Chain* chain = &chains[part * lists];
        for (size_t k = count * part / parts, end = count * (part + 1) / parts; k < end; ++k) {
            // Elements are read from the array, not by walking the ring, so a part may rewrite
            // links that other parts have not reached.
            OL_Object* e = elements[k];
            OL_List* list = into[tags[k]];
            if (!list) {
                e->owner_ = nullptr;
                e->next_ = e->prev_ = nullptr;
                continue;
            }
            Chain& c = chain[tags[k]];
            e->owner_ = list->sentinel_;
            if (c.last) {
                c.last->next_ = e;
                e->prev_ = c.last;
            } else {
                c.first = e;
            }
            c.last = e;
            ++c.count;
        }
    });
    sentinel_->next_ = sentinel_;
    sentinel_->prev_ = sentinel_;
    count_ = 0;
    // Part by part, then list by list, keeps each list's elements in order; only each chain's ends
    // are joined here.
    for (size_t part = 0; part < parts; ++part) {
        for (size_t l = 0; l < lists; ++l) {
            const Chain& c = chains[part * lists + l];
            if (!c.first || !into[l]) continue;
            OL_Ring* ring = into[l]->sentinel_;
            OL_Object* before = ring->prev_;
            before->next_ = c.first;
            c.first->prev_ = before;
            c.last->next_ = ring;
            ring->prev_ = c.last;
            into[l]->count_ += c.count;
        }
    }
}

void OL_List::TakeRuns(OL_Object* const* lasts, const int32_t* counts, OL_List* const* into, size_t runs,
                       const ForEachIndex& forEach)
{
    if (runs == 0 || lasts[runs - 1] != GetTail()) return;
    // Summed in 64 bits so that many int32 counts cannot overflow before the comparison with
    // count_.
    int64_t total = 0;
    for (size_t k = 0; k < runs; ++k) {
        if (!into[k] || into[k] == this || into[k]->count_ != 0 || counts[k] <= 0 || !lasts[k] ||
            lasts[k]->owner_ != sentinel_)
            return;
        total += counts[k];
    }
    if (total != count_) return;
    OL_Object* first = sentinel_->next_;
    // Example: A, B, C, D, E with lasts {B, E} and counts {2, 3}: into[0] gets A, B and into[1]
    // gets C, D, E.
    for (size_t k = 0; k < runs; ++k) {
        OL_Ring* ring = into[k]->sentinel_;
        OL_Object* after = lasts[k]->next_;
        ring->next_ = first;
        first->prev_ = ring;
        ring->prev_ = lasts[k];
        lasts[k]->next_ = ring;
        into[k]->count_ = counts[k];
        first = after;
    }
    sentinel_->next_ = sentinel_;
    sentinel_->prev_ = sentinel_;
    count_ = 0;
    // The elements still name this list's sentinel, so each new ring renames its own.
    forEach(runs, [&](size_t k) { Rename(into[k]->sentinel_, into[k]->sentinel_); });
}

void OL_List::Append(OL_List* other)
{
    // A list appended to itself would splice its ring into itself: refused.
    if (!other || other == this || other->count_ <= 0) return;
    Splice(other);
}

void OL_List::CopyFrom(OL_List* other)
{
    if (!other || other == this || other->count_ <= 0 || count_ != 0) return;
    // count_ is zero here, so Splice takes other's ring whole and renames nothing.
    Splice(other);
}

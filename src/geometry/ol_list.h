// The intrusive, circular, doubly linked list (OL_List) of OL_Object elements.
//
// An element carries its own links and the ring it is in, so membership is one field test and
// moving elements between lists never copies them. A ring (OL_Ring, the sentinel of the
// circle) knows the list that holds it now: appending a longer list to a shorter one hands
// the longer list's ring to the shorter list instead of renaming every element, so an append
// renames only the elements of the shorter side. A list owns its elements: clearing or destroying it
// deletes them. Neither class is copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class OL_List;
struct OL_Ring;

using ObjectType = int32_t;

class OL_Object {
public:
    OL_Object() = default;
    OL_Object(const OL_Object&) = delete;
    OL_Object& operator=(const OL_Object&) = delete;

    virtual OL_Object* GetPres() { return prev_; }
    virtual OL_Object* GetNext() { return next_; }
    virtual OL_List* GetObjList(OL_Object*) { return nullptr; }
    virtual ObjectType Type() { return 0; }
    virtual void Flush() {}
    // Leaves the owning list first, so that destroying an element still in a list keeps the
    // list's ring whole.
    virtual ~OL_Object();

    // Leaves the owning list, if any; the element is not deleted.
    void GoOut();
    OL_List* GetStoredIn() const;

private:
    friend class OL_List;
    OL_Object* next_ = nullptr;
    OL_Object* prev_ = nullptr;
    OL_Ring* owner_ = nullptr;  // the ring the element is in; a ring's sentinel names itself
};

// The sentinel of a list's circle and the list that holds the circle now.
struct OL_Ring : OL_Object {
    OL_List* list = nullptr;
};

inline OL_List* OL_Object::GetStoredIn() const { return owner_ ? owner_->list : nullptr; }

class OL_List {
public:
    OL_List();
    OL_List(const OL_List&) = delete;
    OL_List& operator=(const OL_List&) = delete;

    // Moves every element of other to this list's tail; nothing happens for a null or empty
    // list, or for the list itself.
    virtual void Append(OL_List* other);
    // Calls work(k) once for every k below count, on any threads and in any order, and
    // returns when every call has returned.
    using ForEachIndex = std::function<void(size_t count, const std::function<void(size_t)>& work)>;
    // Moves the elements of lists[0], lists[1], ... (distinct lists) in turn to this list's
    // tail, as an Append of each would. The elements of each list are renamed in a call of
    // work of its own, so forEach may rename long lists side by side.
    void AppendAll(OL_List* const* lists, size_t count, const ForEachIndex& forEach);
    // Moves this list's elements, in order, to the empty lists into[0], into[1], ...: list k
    // takes counts[k] elements (at least one), the last of them lasts[k]; lasts[runs - 1] is
    // this list's tail. The elements of each list are renamed in a call of work of its own.
    // Nothing moves unless those hold and the lists are empty and other than this one.
    void TakeRuns(OL_Object* const* lasts, const int32_t* counts, OL_List* const* into, size_t runs,
                  const ForEachIndex& forEach);
    // Moves this list's elements to the tails of the lists into[0], into[1], ... (distinct, other
    // than this one), keeping their order: elements[k], the k-th element of this list, goes to
    // into[tags[k]]; a null list frees its elements (in no list, not deleted). elements holds
    // every element of this list in order, and every tag is below lists; nothing moves unless
    // count is this list's count. The elements are relinked in parts, each a call of work of
    // its own, so forEach may relink long lists side by side.
    void Distribute(OL_Object* const* elements, const uint8_t* tags, size_t count, OL_List* const* into,
                    size_t lists, const ForEachIndex& forEach);
    // Takes over other's whole ring, only when other has elements and this list is empty.
    virtual void CopyFrom(OL_List* other);
    // Puts newElement in oldElement's place; oldElement is given back free and undeleted.
    virtual int Replace(OL_Object* newElement, OL_Object* oldElement);
    // Deletes every element.
    virtual void Clear();
    virtual int IsInList(OL_Object* e) const;
    // Re-inserts a free element behind the predecessor it left.
    virtual int GoIn(OL_Object* e);
    // Unlinks e (not deleted) and returns its former predecessor, the sentinel when e was first.
    virtual OL_Object* GoOut(OL_Object* e);
    virtual int AddTail(OL_Object* e);
    virtual int AddHead(OL_Object* e);
    // Returns e when it is in this list, else null.
    virtual OL_Object* FindObject(OL_Object* e) const;
    virtual int InsertFront(OL_Object* e, OL_Object* pos);
    virtual int InsertBehind(OL_Object* e, OL_Object* pos);
    virtual ~OL_List();

    OL_Object* GetHead() const { return count_ > 0 ? sentinel_->next_ : nullptr; }
    OL_Object* GetTail() const { return count_ > 0 ? sentinel_->prev_ : nullptr; }
    // The head of list, or null for a null list: callers that may hold no list use this form.
    static OL_Object* GetHead(const OL_List* list) { return list ? list->GetHead() : nullptr; }
    OL_Object* GetNext(OL_Object* e) const
    {
        if (!e || e->owner_ != sentinel_) return nullptr;
        OL_Object* n = e->next_;
        return n == sentinel_ ? nullptr : n;
    }
    OL_Object* GetPres(OL_Object* e) const
    {
        if (!e || e->owner_ != sentinel_) return nullptr;
        OL_Object* p = e->prev_;
        return p == sentinel_ ? nullptr : p;
    }
    int Count() const { return count_; }

private:
    // Links e between before and after and makes it this list's.
    void Link(OL_Object* e, OL_Object* before, OL_Object* after);
    // Takes every element of other into this list, spliced behind this list's last.
    void Splice(OL_List* other);
    // Links the elements of the ring from, already renamed, behind before; from is left empty.
    static void LinkChain(OL_Ring* from, OL_Object* before);
    static void Rename(const OL_Ring* from, OL_Ring* into);

    OL_Ring* sentinel_;
    int32_t count_ = 0;
};

// Array.h: Array<T>, the list container of every collection in the installer.
//
// Despite its name an Array is a doubly linked list of nodes (ArrayRep<T>) with a
// one-entry position cache: the list remembers the node it last reached by index, so
// walking a list in index order, forwards or backwards, costs one step per access.
// Elements are held by value: inserting copies the caller's element, removing returns a
// copy and destroys the node's own. A list of pointers (Array<InstallHost*>) owns only
// the pointers, never the objects they point to.
//
// Indexing outside the list never fails. It writes "Accessing nil value in ptArray.X!"
// on standard error and yields the element type's nil value. Every element type has an
// instance declaration, which names it and says what its nil value is; put it in the
// element's header, right after the type:
//
//     class FilePack { ... };
//     ARRAY_INSTANCE(FilePack);         // name "ptArray.FilePack", nil FilePack()
//
// The nil value is a default-constructed T unless the instance says otherwise:
//
//     template <> struct ArrayInstance<Odd> : ArrayInstanceDefaults<Odd> {
//         static constexpr const char* name = "ptArray.Odd";
//         static Odd makeNil() { return Odd(42); }
//     };
//
// The nil value of an instance is made on its first use and kept until the program ends.
// A write through the writable index operator out of range lands in a scratch copy that
// is reset to the nil value at every out-of-range access, so what one caller writes
// there never shows in a later out-of-range read.
//
// No locking: even reading by index moves the cache, so a list is never used by two
// threads at once (with the cooperative threads no list operation yields).
#pragma once

#include <iostream>
#include <type_traits>

// What one element type's Array instance is called and what its nil value is. A list
// of a type without an instance declaration does not compile.
template <typename T> struct ArrayInstance {
    static_assert(!std::is_same<T, T>::value,
                  "declare ARRAY_INSTANCE(T) next to the element type before using Array<T>");
};

template <typename T> struct ArrayInstanceDefaults {
    static T makeNil() { return T(); }
};

// Declares the instance of type T, named "ptArray.T", with a default-constructed nil
// value. Use at global scope, once per type, in the type's own header.
#define ARRAY_INSTANCE(T)                                                                          \
    template <> struct ArrayInstance<T> : ArrayInstanceDefaults<T> {                               \
        static constexpr const char* name = "ptArray." #T;                                         \
    }

ARRAY_INSTANCE(int);

// The string instance; its nil value, the empty string, comes from Str.h.
class Str;
ARRAY_INSTANCE(Str);

// One list node. The constructor links the node in between prev and next (either may be
// null); the destructor destroys the element and does not unlink the node.
template <typename T> struct ArrayRep {
    T value;
    ArrayRep* prev;
    ArrayRep* next;

    ArrayRep(const T& v, ArrayRep* p, ArrayRep* n) : value(v), prev(p), next(n) {
        if (prev)
            prev->next = this;
        if (next)
            next->prev = this;
    }
};

// How a node lookup reaches index i: from the cache, the head or the tail, and how many
// steps it walks (toward the tail when forward, else toward the head). The cache wins
// every tie with an end; between the ends the head wins at i == count / 2.
struct ArrayWalk {
    enum From { CACHE, HEAD, TAIL };
    From from;
    int steps;
    bool forward;

    // Requires 0 <= i < count and 0 <= curIndex < count.
    static ArrayWalk plan(int count, int curIndex, int i) {
        int d = curIndex - i;
        if (d <= 0 && -d <= i && -d <= count - i)
            return {CACHE, -d, true};
        if (d > 0 && d <= i && d <= count - i)
            return {CACHE, d, false};
        if (i > count / 2)
            return {TAIL, count - 1 - i, false};
        return {HEAD, i, true};
    }
};

template <typename U> struct ArrayProbe;

template <typename T> class Array {
public:
    Array() = default;
    Array(const Array& other) { ArrayCopy(other); }
    ~Array() { ArrayDelete(); }

    // Assigning a list to itself changes nothing; otherwise the elements become copies of
    // other's. The cache is not part of the value.
    Array& operator=(const Array& other) {
        if (&other != this) {
            ArrayDelete();
            ArrayCopy(other);
        }
        return *this;
    }

    int length() const { return count; }
    bool empty() const { return count == 0; }

    // The element at index i, and the cache moves to it. Out of range (i < 0, i >= length(),
    // any index of an empty list): the nil message, and a scratch copy of the nil value that
    // the caller may write to without effect on later reads; the cache stays.
    T& operator[](int i) {
        if (i < 0 || i >= count)
            return GetNilValue();
        return MoveCacheTo(i)->value;
    }

    // The same, read-only; reading moves the cache too. Out of range: the nil value itself.
    const T& operator[](int i) const {
        if (i < 0 || i >= count) {
            WarnNil();
            return NilValue();
        }
        return MoveCacheTo(i)->value;
    }

    // A copy of x becomes the element at index i. i == 0 pushes; i < 0 or i >= length()
    // appends (so an empty list takes x at any index). Otherwise the cache moves to x.
    void insert(const T& x, int i) {
        if (i == 0) {
            push(x);
            return;
        }
        if (i < 0 || i >= count) {
            put(x);
            return;
        }
        ArrayRep<T>* n = GetArrayRepAt(i);
        cur = new ArrayRep<T>(x, n->prev, n);
        curIndex = i;
        ++count;
    }

    // Removes the element at index i; out of range does nothing and prints nothing. In the
    // middle of the list the cache moves to the successor, which now has index i.
    void del(int i) {
        if (i < 0 || i >= count)
            return;
        if (i == 0) {
            pop();
            return;
        }
        if (i == count - 1) {
            pull();
            return;
        }
        ArrayRep<T>* n = GetArrayRepAt(i);
        n->prev->next = n->next;
        n->next->prev = n->prev;
        cur = n->next;
        curIndex = i;
        delete n;
        --count;
    }

    // A copy of x becomes the first element; the cache moves to it.
    void push(const T& x) {
        head = new ArrayRep<T>(x, nullptr, head);
        if (!tail)
            tail = head;
        cur = head;
        curIndex = 0;
        ++count;
    }

    // A copy of x becomes the last element. The cache stays (no index changes), unless the
    // list was empty.
    void put(const T& x) {
        tail = new ArrayRep<T>(x, tail, nullptr);
        if (!head) {
            head = tail;
            cur = tail;
            curIndex = 0;
        }
        ++count;
    }

    // Removes and returns the last element; the cache moves to the head. On an empty list:
    // the nil message and a copy of the nil value.
    T pull() {
        if (count == 0) {
            WarnNil();
            return NilValue();
        }
        ArrayRep<T>* old = tail;
        T result(old->value);
        tail = old->prev;
        if (tail)
            tail->next = nullptr;
        else
            head = nullptr;
        delete old;
        --count;
        cur = head;
        curIndex = 0;
        return result;
    }

    // Removes and returns the first element; the cache moves to the new head. On an empty
    // list: the nil message and a copy of the nil value.
    T pop() {
        if (count == 0) {
            WarnNil();
            return NilValue();
        }
        ArrayRep<T>* old = head;
        T result(old->value);
        head = old->next;
        if (head)
            head->prev = nullptr;
        else
            tail = nullptr;
        delete old;
        --count;
        cur = head;
        curIndex = 0;
        return result;
    }

    // Whether the links, the count and the cache agree: count is 0 exactly when head, tail
    // and cur are null; otherwise next from head visits count nodes ending at tail, every
    // prev mirrors a next, and cur is the node at curIndex.
    bool OK() const {
        if (count == 0)
            return !head && !tail && !cur && curIndex == 0;
        if (count < 0 || !head || !tail || !cur || head->prev || tail->next)
            return false;
        if (curIndex < 0 || curIndex >= count)
            return false;
        const ArrayRep<T>* prev = nullptr;
        const ArrayRep<T>* n = head;
        for (int i = 0; i < count; ++i) {
            if (!n || n->prev != prev || (i == curIndex) != (n == cur))
                return false;
            prev = n;
            n = n->next;
        }
        return !n && prev == tail;
    }

private:
    friend struct ArrayProbe<T>;

    // Writes the nil message; the result is the writable scratch copy of the nil value,
    // reset to the nil value first.
    T& GetNilValue() const {
        WarnNil();
        static T* scratch = new T(NilValue());
        *scratch = NilValue();
        return *scratch;
    }

    // The instance's nil value, made on first use and never destroyed.
    static const T& NilValue() {
        static const T* nil = new T(ArrayInstance<T>::makeNil());
        return *nil;
    }

    static void WarnNil() {
        std::cerr << "Accessing nil value in " << ArrayInstance<T>::name << "!" << std::endl;
    }

    // The node at index i; requires 0 <= i < count. Does not move the cache.
    ArrayRep<T>* GetArrayRepAt(int i) const {
        ArrayWalk walk = ArrayWalk::plan(count, curIndex, i);
        ArrayRep<T>* n = walk.from == ArrayWalk::CACHE  ? cur
                         : walk.from == ArrayWalk::HEAD ? head
                                                        : tail;
        for (int k = 0; k < walk.steps; ++k)
            n = walk.forward ? n->next : n->prev;
        return n;
    }

    ArrayRep<T>* MoveCacheTo(int i) const {
        cur = GetArrayRepAt(i);
        curIndex = i;
        return cur;
    }

    // Appends copies of other's elements in order, reading other by index so that its
    // cache walks along one step at a time.
    void ArrayCopy(const Array& other) {
        for (int i = 0; i < other.count; ++i)
            put(other[i]);
    }

    // Removes and destroys every element.
    void ArrayDelete() {
        while (head) {
            ArrayRep<T>* next = head->next;
            delete head;
            head = next;
        }
        tail = cur = nullptr;
        count = curIndex = 0;
    }

    ArrayRep<T>* head = nullptr;
    ArrayRep<T>* tail = nullptr;
    // The position cache is not part of the list's value: reading by index moves it.
    mutable ArrayRep<T>* cur = nullptr;
    int count = 0;
    mutable int curIndex = 0;
};

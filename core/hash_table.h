// String-keyed chained hash table of 500 buckets. Keys are not copied: the
// entry points at the caller's string.
#pragma once
#include <cstdlib>
#include <cstring>

int HashBucketOf(const char* key, int size);

template <class T>
class HashTable {
public:
    struct Entry {
        const char* key;
        T* value;
        Entry* next;
    };

    Entry** buckets;
    int size;

    HashTable() : buckets(new Entry*[500]()), size(500) {}
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    ~HashTable() {
        for (int i = 0; i < size; ++i) {
            Entry* e = buckets[i];
            while (e) {
                Entry* next = e->next;
                delete e;
                e = next;
            }
        }
        delete[] buckets;
    }

    // Pushes a new entry at the head of the key's chain; an equal key added
    // later hides the earlier one.
    void Insert(const char* key, T* value) {
        if (!key || !*key) return;
        int b = HashBucketOf(key, size);
        buckets[b] = new Entry{key, value, buckets[b]};
    }

    T* Find(const char* key) const {
        if (!key || !*key) return nullptr;
        for (Entry* e = buckets[HashBucketOf(key, size)]; e; e = e->next)
            if (std::strcmp(e->key, key) == 0) return e->value;
        return nullptr;
    }

    T* Remove(const char* key) {
        if (!key || !*key) return nullptr;
        Entry** link = &buckets[HashBucketOf(key, size)];
        for (Entry* e = *link; e; link = &e->next, e = e->next) {
            if (std::strcmp(e->key, key) == 0) {
                *link = e->next;
                T* v = e->value;
                delete e;
                return v;
            }
        }
        return nullptr;
    }

    template <class F>
    void ForEach(F&& f) const {
        for (int i = 0; i < size; ++i)
            for (Entry* e = buckets[i]; e; e = e->next) f(e->key, e->value);
    }
};

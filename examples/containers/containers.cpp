// Memory and containers: an Array of words, a Table that counts them and a Set of the long ones.
// Storage comes from the library's allocator objects (MemoryManager::create() by default).
#include <CVB/Array.h>
#include <CVB/Set.h>
#include <CVB/Table.h>

#include <cstdio>
#include <string>

int main() {
    CVB::Array<std::string> words;
    for (const char* word : {"tide", "harbour", "gull", "tide", "rope", "gull", "tide", "lighthouse"}) {
        words.append(word);
    }
    std::printf("%llu words, capacity %llu\n", static_cast<unsigned long long>(words.size()),
                static_cast<unsigned long long>(words.getCapacity()));

    // getPointer answers null for an absent key; set() creates the entry. (operator[] creates a
    // missing entry too, but default-initialises its value: an int would be left unset.)
    CVB::Table<std::string, int> counts;
    CVB::Set<std::string> longWords;
    for (const std::string& word : words) {
        if (int* count = counts.getPointer(word)) {
            ++*count;
        } else {
            counts.set(word, 1);
        }
        if (word.size() > 4) {
            longWords.insert(word);
        }
    }

    // A table iterates in bucket order; sort the keys to print them in a stable order.
    CVB::Array<std::string> keys;
    counts.getKeys(keys);
    keys.sort();
    for (const std::string& key : keys) {
        std::printf("%-10s %d\n", key.c_str(), counts.get(key));
    }
    std::printf("\"rope\" is %s, \"harbour\" is %s\n", longWords.contains("rope") ? "long" : "short",
                longWords.contains("harbour") ? "long" : "short");

    const int* anchors = counts.getPointer("anchor");
    std::printf("anchor: %s, %llu distinct words\n", anchors == nullptr ? "absent" : "present",
                static_cast<unsigned long long>(counts.size()));

    words.remove(words.begin(), 2);
    std::printf("after removing two: %s ... %s\n", words[0].c_str(), words[words.size() - 1].c_str());
    return 0;
}

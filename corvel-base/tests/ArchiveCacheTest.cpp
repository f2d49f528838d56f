// The archives the file layer keeps open: every member read from one opening gives its own
// bytes, a replaced archive is read afresh, a removed one answers as missing, threads share
// an open archive, and only a handful stay open.
#include "ArchiveCache.h"
#include "FileAccess.h"

#include "CVB/BinaryInput.h"
#include "CVB/FileSystem.h"
#include "CVB/System.h"
#include "CVB/fileutils.h"
#include "CVB/stringutils.h"
#include "TestSupport/FileTestSupport.h"
#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using CVB::ArchiveCache::CAPACITY;
using CVB::FileSystem;
using cvbtest::file;
using cvbtest::makeZip;
using cvbtest::Member;
using cvbtest::openDescriptors;
using testsupport::readFile;
using testsupport::thrownText;
using testsupport::writeFile;

namespace {

// Members stored as they are, so that archives with members of equal lengths have equal sizes.
void makeStoredZip(const std::string& path, const std::vector<Member>& members) {
    // An ASSERT that fails here only returns from this helper, and the calling test carries on, so
    // the first failure reported is the one to look at.
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << "libzip error " << error;
    for (const Member& member : members) {
        // With the last argument 0 libzip neither frees nor copies the buffer. The bytes are read
        // only when zip_close writes the file, so members must stay alive and unchanged until
        // then.
        zip_source_t* source = zip_source_buffer(zip, member.content.data(), member.content.size(), 0);
        const zip_int64_t index = zip_file_add(zip, member.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << member.name;
        ASSERT_EQ(zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// Uses EXPECT because the ASSERT macros need a function returning void. When stat fails, the
// caller gets a zero-filled struct along with the reported failure.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// Sets access and modification time alike, to the nanosecond. The file's change time cannot be set
// this way; the system moves it forward by itself.
void setModified(const std::string& path, const timespec& modified) {
    const timespec times[2] = {modified, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string readAll(CVB::BinaryInput& in) {
    // The string is sized before the read because readBytes fills memory the caller provides. The
    // whole length is asked for in one call.
    std::string bytes(static_cast<std::size_t>(in.getLength()), '\0');
    in.readBytes(bytes.data(), in.getLength());
    return bytes;
}

// The text readWholeFile gives for content: everything before the first zero byte.
std::string asText(const std::string& content) {
    // Without a zero byte find gives npos, and substr then returns the whole content.
    return content.substr(0, content.find('\0'));
}

class ArchiveCacheTest : public cvbtest::ScratchTest {
protected:
    // The number of the archive's current opening (opening it when it is not open).
    static std::uint64_t opening(const std::string& archive) {
        // ArchiveCache::open is called with FileSystem::mutex held everywhere in these tests. The
        // lock also covers reading the number, which is 0 when the archive cannot be opened.
        std::lock_guard<CVB::GMutex> lock(FileSystem::mutex);
        const CVB::ArchiveRef zip = CVB::ArchiveCache::open(archive);
        return zip ? zip->opening() : 0;
    }

    // Waits until the archive was last changed in an earlier clock tick than now, so that an
    // opening of it is reused; a test that counts openings starts from there.
    static void settle(const std::string& archive) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                // The inner block ends before the sleep, so neither the lock nor the reference to
                // the archive is held while waiting.
                std::lock_guard<CVB::GMutex> lock(FileSystem::mutex);
                const CVB::ArchiveRef zip = CVB::ArchiveCache::open(archive);
                ASSERT_NE(zip, nullptr) << archive;
                if (zip->settled()) {
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FAIL() << archive << " never settled";
    }
};

TEST_F(ArchiveCacheTest, EveryMemberOfALargeArchiveReadsItsOwnBytesFromOneOpening) {
    std::vector<Member> members;
    for (int i = 0; i < 300; ++i) {
        // Every third member lies at the root, the others in Set0 to Set6: Item3.dat has no
        // directory, while Item1.dat is in Set1 and Item2.dat in Set2.
        const std::string name = (i % 3 == 0 ? std::string() : "Set" + std::to_string(i % 7) + "/") + "Item" +
                                 std::to_string(i) + ".dat";
        // The filler length varies from member to member, so mixed-up members show: i = 40 gives
        // 520 % 500 = 20 letters.
        std::string content = "member " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i * 13 % 500), 'x');
        if (i % 2 == 1) {
            // The explicit length 13 is needed because the literal starts with a zero byte, which
            // would otherwise end it at once. For odd members readWholeFile therefore gives only
            // the part before this tail, while BinaryInput gives all of it.
            content += std::string("\0binary\xff tail", 13) + std::to_string(i);
        }
        members.push_back(file(name, content));
    }
    const std::string archive = at("data.zip");
    makeZip(archive, members);
    settle(archive);
    // Taken after settling, since an unsettled archive may be opened again and would change the
    // number compared at the end.
    const std::uint64_t first = opening(archive);

    int checked = 0;
    for (const Member& member : members) {
        SCOPED_TRACE(member.name);
        const std::string name = archive + "/" + member.name;
        const auto size = static_cast<std::int64_t>(member.content.size());
        ASSERT_TRUE(FileSystem::exists(name, false, true));
        // The member's own name is compared without regard to case.
        const std::size_t base = member.name.rfind('/') + 1;
        // Only the part after the last slash changes case: Set1/Item1.dat becomes Set1/ITEM1.DAT.
        // For a root member rfind gives npos, and adding 1 wraps to 0, so the whole name is
        // raised.
        const std::string otherCase = member.name.substr(0, base) + CVB::toUpper(member.name.substr(base));
        ASSERT_EQ(CVB::readWholeFile(archive + "/" + otherCase), asText(member.content));
        CVB::BinaryInput in(name, CVB::ENDIAN_LITTLE);
        ASSERT_EQ(readAll(in), member.content);
        ASSERT_EQ(CVB::fileLength(name), size);
        ASSERT_EQ(FileSystem::size(name), size);
        ++checked;
    }
    EXPECT_EQ(checked, 300);
    // Item1.dat exists only inside Set1 and Item2.dat only inside Set2, so a lookup that ignored
    // the directory would wrongly find both.
    EXPECT_FALSE(FileSystem::exists(archive + "/Item1.dat", false, false));
    EXPECT_EQ(CVB::fileLength(archive + "/Set1/Item2.dat"), -1);
    // The same number after some 1500 questions, two of them about absent members, shows that none
    // of them caused a new opening.
    EXPECT_EQ(opening(archive), first);
    EXPECT_EQ(CVB::ArchiveCache::openCount(), 1);
}

TEST_F(ArchiveCacheTest, AnArchiveReplacedOnDiskIsReadAfresh) {
    enum class How { RenamedOver, RewrittenInPlace };
    struct Case {
        const char* label;
        How how;
        // The replacement's modification time: the old one exactly, or the same second with other nanoseconds.
        bool sameNanoseconds;
        // Whether the old archive was settled, or is replaced within the clock tick of its reading.
        bool settled;
    };
    // Each case takes away more of what tells the files apart. A rename changes the inode; a
    // rewrite keeps it, and with equal size and modification time only the change time is left.
    // Within one clock tick even that may be equal, so the last case rests on an unsettled opening
    // not being reused.
    const std::vector<Case> cases = {
        {"renamed over, same size and times", How::RenamedOver, true, true},
        {"rewritten in place, same size, same second", How::RewrittenInPlace, false, true},
        {"rewritten in place, same size and times", How::RewrittenInPlace, true, true},
        {"rewritten in place within the tick of its reading", How::RewrittenInPlace, true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string archive = at("pack" + std::to_string(index) + ".zip");
        const std::string replacement = at("replacement" + std::to_string(index++) + ".zip");
        // Both archives have names and contents of matching lengths (13 bytes for the text, 1 for
        // the other member), so stored without compression they come out the same size.
        makeStoredZip(archive, {file("docs/a.txt", "first version"), file("old.txt", "o")});
        makeStoredZip(replacement, {file("docs/a.txt", "later version"), file("new.txt", "n")});
        ASSERT_EQ(fs::file_size(archive), fs::file_size(replacement));
        if (c.settled) {
            settle(archive);
        }

        // These reads put the old archive and its list of members into the cache, so that the
        // checks after the replacement have something stale to trip over.
        ASSERT_EQ(CVB::readWholeFile(archive + "/docs/a.txt"), "first version");
        ASSERT_TRUE(FileSystem::exists(archive + "/old.txt", false));
        const struct stat before = statOf(archive);
        if (c.how == How::RenamedOver) {
            // The path now leads to the replacement's inode, while an opening made earlier still
            // refers to the old file.
            fs::rename(replacement, archive);
            ASSERT_NE(statOf(archive).st_ino, before.st_ino);
        } else {
            writeFile(archive, readFile(replacement));
            ASSERT_EQ(statOf(archive).st_ino, before.st_ino);
        }
        timespec modified = before.st_mtim;
        if (!c.sameNanoseconds) {
            // The remainder keeps the value within a second: 999999999 becomes 0, and the seconds
            // stay as they were.
            modified.tv_nsec = (modified.tv_nsec + 1) % 1000000000;
        }
        // Must come after the replacement, because writing the file sets a new modification time
        // of its own.
        setModified(archive, modified);
        ASSERT_EQ(statOf(archive).st_size, before.st_size);
        ASSERT_EQ(statOf(archive).st_mtim.tv_sec, before.st_mtim.tv_sec);

        EXPECT_EQ(CVB::readWholeFile(archive + "/docs/a.txt"), "later version");
        CVB::BinaryInput in(archive + "/docs/a.txt", CVB::ENDIAN_LITTLE);
        EXPECT_EQ(readAll(in), "later version");
        EXPECT_TRUE(FileSystem::exists(archive + "/new.txt", false));
        // Checks the member list as well as the bytes: new.txt has to appear and old.txt has to
        // vanish.
        EXPECT_FALSE(FileSystem::exists(archive + "/old.txt", false));
        EXPECT_EQ(CVB::fileLength(archive + "/new.txt"), 1);
        EXPECT_EQ(CVB::fileLength(archive + "/old.txt"), -1);
    }
}

TEST_F(ArchiveCacheTest, ARemovedArchiveAnswersAsAMissingFile) {
    const std::string archive = at("gone.zip");
    makeZip(archive, {file("docs/a.txt", "alpha")});
    settle(archive);
    ASSERT_EQ(CVB::readWholeFile(archive + "/docs/a.txt"), "alpha");
    // Confirms that the archive is open when its file is deleted. An open descriptor keeps the
    // deleted file's data readable, so the cache could still answer from it.
    ASSERT_EQ(CVB::ArchiveCache::openCount(), 1);
    fs::remove(archive);

    // Exactly what a name inside an archive that never existed gives.
    for (const std::string& base : {archive, at("never.zip")}) {
        SCOPED_TRACE(base);
        const std::string name = base + "/docs/a.txt";
        EXPECT_FALSE(FileSystem::exists(name, false));
        EXPECT_FALSE(FileSystem::isZipfile(base));
        EXPECT_FALSE(CVB::zipfileExists(name));
        EXPECT_EQ(FileSystem::size(name), -1);
        EXPECT_EQ(CVB::fileLength(name), -1);
        // The two ways of reading word their errors differently, and both messages name the full
        // path including the member.
        EXPECT_EQ(thrownText([&] { CVB::readWholeFile(name); }), name + " not found");
        EXPECT_EQ(thrownText([&] { CVB::BinaryInput in(name, CVB::ENDIAN_LITTLE); }),
                  "File not found: \"" + name + "\"");
    }
    // Its descriptor is given back at the first question about it.
    EXPECT_EQ(CVB::ArchiveCache::openCount(), 0);
}

TEST_F(ArchiveCacheTest, ThreadsReadDifferentMembersOfOneArchiveAtOnce) {
    constexpr int MEMBERS = 120;
    constexpr int THREADS = 4;
    std::vector<Member> members;
    for (int i = 0; i < MEMBERS; ++i) {
        // Lengths run from 100 to 999 and no two of the 120 are equal; member 25 is 100 + 925 %
        // 900 = 125 times the letter z. There are no zero bytes, so the text can be compared with
        // the content directly.
        members.push_back(file("dir" + std::to_string(i % 5) + "/m" + std::to_string(i) + ".txt",
                               std::string(static_cast<std::size_t>(100 + i * 37 % 900), static_cast<char>('a' + i % 26))));
    }
    const std::string archive = at("shared.zip");
    makeZip(archive, members);

    std::atomic<int> wrong{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                // Thread t takes members t, t + 4, t + 8 and so on, so the threads share the
                // archive but never a member. Together they cover all 120 once per round.
                for (int i = t; i < MEMBERS; i += THREADS) {
                    const Member& member = members[static_cast<std::size_t>(i)];
                    const std::string name = archive + "/" + member.name;
                    // An exception leaving a thread's function would end the whole process, so it
                    // is counted as a wrong read instead.
                    try {
                        if (CVB::readWholeFile(name) != member.content) {
                            ++wrong;
                        }
                        CVB::BinaryInput in(name, CVB::ENDIAN_BIG);
                        if (readAll(in) != member.content ||
                            CVB::fileLength(name) != static_cast<std::int64_t>(member.content.size())) {
                            ++wrong;
                        }
                    } catch (...) {
                        ++wrong;
                    }
                    // Counted after failures too, so the total of 3 * 120 = 360 shows that every
                    // thread ran its loops to the end.
                    ++reads;
                }
            }
        });
    }
    // Closing everything while others read: what a reader holds stays open until it is done.
    threads.emplace_back([&] {
        // The pauses spread the twenty closings over at least 20 milliseconds, so that they fall
        // between and during reads.
        for (int i = 0; i < 20; ++i) {
            CVB::System::cleanup();
            FileSystem::cleanup();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Joining comes before the counters are checked, and also before the locals that the threads
    // hold by reference go away.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(reads.load(), 3 * MEMBERS);
}

TEST_F(ArchiveCacheTest, AHandfulStayOpenAndTheLeastRecentlyUsedClosesFirst) {
    // Counted before any archive is opened, as the base for both descriptor checks below.
    const int before = openDescriptors();
    std::vector<std::string> archives;
    // One archive more than the cache may hold, so that opening the last one forces another to
    // close.
    for (int i = 0; i < CAPACITY + 1; ++i) {
        archives.push_back(at("a" + std::to_string(i) + ".zip"));
        makeZip(archives.back(), {file("x.txt", "archive " + std::to_string(i))});
    }
    for (const std::string& archive : archives) {
        settle(archive);
    }
    // Settling has itself opened the archives, so the cache is emptied to give the order of use
    // below a known start.
    CVB::System::cleanup();
    ASSERT_EQ(CVB::ArchiveCache::openCount(), 0);

    std::vector<std::uint64_t> openings;
    for (int i = 0; i < CAPACITY; ++i) {
        ASSERT_EQ(CVB::readWholeFile(archives[static_cast<std::size_t>(i)] + "/x.txt"), "archive " + std::to_string(i));
        openings.push_back(opening(archives[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(CVB::ArchiveCache::openCount(), CAPACITY);
    // Archive 0 is used again, so archive 1 is now the one used longest ago.
    ASSERT_EQ(CVB::fileLength(archives[0] + "/x.txt"), 9);
    ASSERT_EQ(CVB::readWholeFile(archives[CAPACITY] + "/x.txt"), "archive " + std::to_string(CAPACITY));
    EXPECT_EQ(CVB::ArchiveCache::openCount(), CAPACITY);
    EXPECT_LE(openDescriptors(), before + CAPACITY);
    // Archive 0 is asked about first, because asking about archive 1 opens it anew and pushes
    // another one out.
    EXPECT_EQ(opening(archives[0]), openings[0]);
    EXPECT_NE(opening(archives[1]), openings[1]);

    CVB::System::cleanup();
    EXPECT_EQ(CVB::ArchiveCache::openCount(), 0);
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(ArchiveCacheTest, AnOpenArchiveAnswersTheSignatureTestAsItsFileDoes) {
    // libzip opens an archive with no members, but it does not begin with a member's header.
    const std::string empty = at("empty.zip");
    // Four signature bytes and 18 zeros make the 22-byte end record, which is all that a ZIP file
    // without members contains. The length 4 is spelled out as for other binary literals.
    writeFile(empty, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const std::string real = at("real.zip");
    makeZip(real, {file("a.txt", "a")});
    // Settling also leaves both archives open, so the signature questions below are put about
    // files the cache already holds.
    settle(empty);
    settle(real);
    EXPECT_FALSE(FileSystem::isZipfile(empty));
    EXPECT_TRUE(FileSystem::isZipfile(real));
    // The file that failed the signature test is recorded as used just like the one that passed.
    EXPECT_TRUE(FileSystem::usedFiles().contains(empty));
    EXPECT_TRUE(FileSystem::usedFiles().contains(real));
}

// Bytes that do not deflate, so that the stored size follows the member's size.
std::string noise(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        // The multiplication wraps around in unsigned arithmetic, which is well defined, so one
        // seed gives the same bytes on every run. The byte comes from bits 23 to 30, since the low
        // bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 23);
    }
    return bytes;
}

TEST_F(ArchiveCacheTest, MembersLargerThanTheReadWindowOrAcrossItsEdgesReadWhole) {
    // The archive is read through a 64 KiB window of the file: members stored and deflated,
    // smaller than it, exactly its size, one byte either side, and several times larger.
    std::vector<Member> members;
    const std::size_t sizes[] = {1, 65535, 65536, 65537, 3, 200000, 70000, 131072};
    unsigned seed = 7;
    for (const std::size_t size : sizes) {
        // The number in front keeps names unique, and raising the seed (8 for the first member, 15
        // for the last) gives each member its own bytes.
        members.push_back(file(std::to_string(members.size()) + "-member.bin", noise(size, ++seed)));
    }
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored" : "deflated");
        const std::string archive = at(stored ? "stored.zip" : "deflated.zip");
        if (stored) {
            makeStoredZip(archive, members);
        } else {
            makeZip(archive, members);
        }
        // Backwards as well as forwards, so that the window also moves back.
        for (const bool backwards : {false, true}) {
            // Backwards, i = 0 picks member 7, the last of the eight, and i = 7 picks member 0.
            for (std::size_t i = 0; i < members.size(); ++i) {
                const Member& member = members[backwards ? members.size() - 1 - i : i];
                CVB::BinaryInput in(archive + "/" + member.name, CVB::ENDIAN_LITTLE);
                ASSERT_EQ(readAll(in), member.content) << member.name;
                // Noise may hold zero bytes, so the text form is compared only up to the first
                // one; the BinaryInput check above covers the full length.
                ASSERT_EQ(CVB::readWholeFile(archive + "/" + member.name), asText(member.content)) << member.name;
            }
        }
    }
}

TEST_F(ArchiveCacheTest, AnArchiveCutShortUnderAnOpenHandleReadsShortAndFails) {
    const std::string archive = at("data.zip");
    makeStoredZip(archive, {file("first.bin", noise(100000, 1)), file("last.bin", noise(100000, 2))});
    // Held to the end of the test, since the opening and the member's reads below use the archive
    // directly and not through the file layer.
    std::lock_guard<CVB::GMutex> lock(FileSystem::mutex);
    const CVB::ArchiveRef zip = CVB::ArchiveCache::open(archive);
    ASSERT_NE(zip, nullptr);
    // The members take more than 200000 bytes, so cutting at 150000 leaves the first whole and
    // fewer than 50000 bytes of the second. The central directory at the end of the file is lost
    // too.
    ASSERT_EQ(::truncate(archive.c_str(), 150000), 0);
    // The lookup must still succeed, from what was read when the archive was opened; only the
    // member's data is missing.
    const zip_int64_t last = zip->locateIgnoringCase("last.bin");
    ASSERT_GE(last, 0);
    CVB::ZipMember member(zip, last);
    ASSERT_NE(member.handle, nullptr);
    std::string bytes(100000, '\0');
    EXPECT_FALSE(member.readExactly(bytes.data(), bytes.size()));
}

TEST_F(ArchiveCacheTest, AnEmptyFileIsNoArchive) {
    const std::string empty = at("empty.zip");
    // Unlike the archive without members above, a file of no bytes lacks even the end record, so
    // open has to give a null reference.
    writeFile(empty, "");
    std::lock_guard<CVB::GMutex> lock(FileSystem::mutex);
    EXPECT_EQ(CVB::ArchiveCache::open(empty), nullptr);
}

}  // namespace

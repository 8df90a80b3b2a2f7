/*
 * Checks the file layer's atomic replacement and its share-mode locking. Each replace test writes
 * through AtomicWriteFile or AtomicReplaceFile into a fresh TTempFolder. It then counts the
 * folder's entries, so a temporary copy left behind after success or failure shows up as an extra
 * entry. The lock tests map share modes to flock flags, open TFileStream objects against each
 * other in one process, and take a TLockFileScope twice on one name.
 */
#include "platform/rtl/file_io.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "rtl_temp_folder.h"
#include "tests/permissions_bind.h"

namespace {

// Counts every entry of the folder, files and subfolders alike, without recursing; the replace
// tests expect 1, the target alone.
int EntriesIn(const std::string& folder) {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(folder)) {
    (void)e;
    ++n;
  }
  return n;
}

// Returns the permission bits, setuid, setgid and sticky included, by masking st_mode with 07777.
mode_t ModeOf(const std::string& name) {
  struct stat st {};
  stat(name.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace

TEST(AtomicReplace, WritesAndKeepsTheOldMode) {
  TTempFolder dir;
  const std::string name = dir.File("data.qnd");
  AtomicWriteFile(name, "first");
  // The mode is changed between the two writes, so the second write must carry 0640 over to its
  // new copy rather than use a default.
  chmod(name.c_str(), 0640);
  AtomicWriteFile(name, "second");
  EXPECT_EQ(ReadFileBytes(name), "second");
  EXPECT_EQ(ModeOf(name), 0640u);
  EXPECT_EQ(EntriesIn(dir.Path()), 1);  // no temporary left behind
}

TEST(AtomicReplace, OnlyADurableReplaceSyncs) {
  TTempFolder dir;
  const std::string name = dir.File("logdata.txt");
  // A non-durable write (third argument false) must not sync at all, so the count stays 0.
  FailFileStepAt(TFileStep::Sync, 0);  // counts from here
  AtomicWriteFile(name, "kept", false);
  EXPECT_EQ(FileStepCount(TFileStep::Sync), 0);
  EXPECT_EQ(ReadFileBytes(name), "kept");
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
  // A sync that would fail does not concern a copy that is not kept durably.
  FailFileStepAt(TFileStep::Sync, 1);
  AtomicWriteFile(name, "newer", false);
  EXPECT_EQ(ReadFileBytes(name), "newer");
  // Without the third argument the write is durable; its failing sync throws EFCreateError and the
  // file keeps the previous contents.
  EXPECT_THROW(AtomicWriteFile(name, "durable"), EFCreateError);
  EXPECT_EQ(ReadFileBytes(name), "newer");
  // Arming with 0 lets the next durable write succeed and restarts the count, so the 1 below is
  // this write's sync alone.
  FailFileStepAt(TFileStep::Sync, 0);
  AtomicWriteFile(name, "durable");
  EXPECT_EQ(FileStepCount(TFileStep::Sync), 1);
  EXPECT_EQ(ReadFileBytes(name), "durable");
}

TEST(AtomicReplace, AFailingWriterKeepsTheOldFile) {
  TTempFolder dir;
  const std::string name = dir.File("data.qnd");
  AtomicWriteFile(name, "precious");
  // The writer gets the temporary copy's descriptor and throws after 7 bytes. The exception passes
  // out unchanged, the partial temporary is removed, and one entry remains.
  EXPECT_THROW(AtomicReplaceFile(name,
                                 [](int fd) {
                                   ASSERT_TRUE(WriteAll(fd, "partial", 7));
                                   throw std::runtime_error("writer failed");
                                 }),
               std::runtime_error);
  EXPECT_EQ(ReadFileBytes(name), "precious");
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

TEST(AtomicReplace, AReadOnlyFolderKeepsTheOldFile) {
  TTempFolder dir;
  const std::string name = dir.File("settings.ini");
  {
    AtomicWriteFile(name, "old");
    TPermissionsBind bound;
    // 0500 leaves the folder readable and searchable but not writable, so no temporary can be
    // created beside the target.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0500), 0);
    try {
      AtomicWriteFile(name, "new");
      ADD_FAILURE() << "write into a read-only folder succeeded";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + name);
    }
    TStringList list;
    list.Add("x");
    // Saving a TStringList or a TMemoryStream under the name fails with the same exception type.
    EXPECT_THROW(list.SaveToFile(name), EFCreateError);
    TMemoryStream m;
    m.WriteString("y");
    EXPECT_THROW(m.SaveToFile(name), EFCreateError);
    // The folder could be read all along: only its being read-only kept the file.
    EXPECT_EQ(ReadFileBytes(name), "old");
    // Write permission comes back while still inside the block, before the bound object goes out
    // of scope.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
  }
  EXPECT_EQ(ReadFileBytes(name), "old");
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

TEST(AtomicReplace, AFailedRenameRemovesTheTemporary) {
  TTempFolder dir;
  const std::string name = dir.File("taken");
  // A non-empty folder under the target name makes the final rename fail, since a file cannot
  // replace a folder; the checks are that the folder is intact and the temporary is gone.
  std::filesystem::create_directory(name);
  std::filesystem::create_directory(name + "/inside");  // a folder that is not empty
  EXPECT_THROW(AtomicWriteFile(name, "data"), EFCreateError);
  EXPECT_TRUE(std::filesystem::is_directory(name + "/inside"));
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

TEST(AtomicReplace, AnOpenReaderKeepsItsOldContents) {
  TTempFolder dir;
  const std::string name = dir.File("db.qnd");
  AtomicWriteFile(name, "version1");
  // The reader's descriptor stays on the file it opened, and the replace puts a new file under the
  // name. The reader therefore still sees version1 while a fresh read sees version2!.
  TFileStream reader(name, fmOpenRead | fmShareDenyNone);
  AtomicWriteFile(name, "version2!");
  // Nine zeroed bytes leave a terminator after the 8 read, as EXPECT_STREQ needs.
  char buf[9] = {};
  reader.ReadBuffer(buf, 8);
  EXPECT_STREQ(buf, "version1");
  EXPECT_EQ(ReadFileBytes(name), "version2!");
}

// Readers share: a descriptor open for reading only takes a shared lock (the one lock it can
// hold on a network file system), whatever its share mode; writers an exclusive one.
TEST(ShareLocks, MappingOfShareModes) {
  EXPECT_EQ(ShareModeToFlock(fmShareCompat), LOCK_SH | LOCK_NB);
  EXPECT_EQ(ShareModeToFlock(fmOpenRead | fmShareExclusive), LOCK_SH | LOCK_NB);
  EXPECT_EQ(ShareModeToFlock(fmOpenRead | fmShareDenyRead), LOCK_SH | LOCK_NB);
  EXPECT_EQ(ShareModeToFlock(fmOpenReadWrite | fmShareExclusive), LOCK_EX | LOCK_NB);
  EXPECT_EQ(ShareModeToFlock(fmOpenWrite), LOCK_EX | LOCK_NB);
  EXPECT_EQ(ShareModeToFlock(fmCreate), LOCK_EX | LOCK_NB);
  // With fmShareDenyWrite, a create or read-write open takes a shared lock so readers may still
  // come in, while a write-only open stays exclusive.
  EXPECT_EQ(ShareModeToFlock(fmCreate | fmShareDenyWrite), LOCK_SH | LOCK_NB);
  EXPECT_EQ(ShareModeToFlock(fmOpenReadWrite | fmShareDenyWrite), LOCK_SH | LOCK_NB);
  EXPECT_EQ(ShareModeToFlock(fmOpenWrite | fmShareDenyWrite), LOCK_EX | LOCK_NB);
  // fmShareDenyNone on a read-write open asks for no lock at all, so the result is 0.
  EXPECT_EQ(ShareModeToFlock(fmOpenReadWrite | fmShareDenyNone), 0);
}

// Two readers of one file never keep each other out; a writer keeps readers out while it writes
// (a sharing violation), and they read again once it is done.
TEST(ShareLocks, ReadersShareAndAWriterExcludesThem) {
  TTempFolder dir;
  const std::string name = dir.File("search.srh");
  AtomicWriteFile(name, "terms");
  {
    TFileStream first(name, fmOpenRead);
    // fmShareExclusive does not keep this reader out, because read-only opens take a shared lock
    // whatever the share mode.
    TFileStream second(name, fmOpenRead | fmShareExclusive);
    EXPECT_EQ(second.Size(), 5);
    // A create needs an exclusive lock, which the non-blocking request cannot get while two shared
    // locks are held, so the constructor throws.
    EXPECT_THROW(TFileStream(name, fmCreate), EFCreateError);
  }
  {
    TFileStream writer(name, fmOpenReadWrite);
    // The read-write open holds an exclusive lock, so a read-only open is refused with EFOpenError
    // until the writer's scope ends.
    EXPECT_THROW(TFileStream(name, fmOpenRead), EFOpenError);
  }
  TFileStream again(name, fmOpenRead);
  EXPECT_EQ(again.Size(), 5);
}

TEST(ShareLocks, LockFileScopeExcludesAndReleases) {
  TTempFolder dir;
  const std::string name = dir.File("QuillonClient.ini");
  {
    TLockFileScope first(name);
    EXPECT_TRUE(first.Locked());
    // The second argument is a timeout; with the first scope still holding the lock, this one
    // gives up and reports not locked.
    TLockFileScope second(name, 50);  // times out instead of hanging
    EXPECT_FALSE(second.Locked());
  }
  TLockFileScope again(name, 50);
  EXPECT_TRUE(again.Locked());
  // The lock file made beside the name stays after the lock is released.
  EXPECT_TRUE(std::filesystem::exists(name + ".lock"));
}

// What a server started anew would load from a database's files.  While another object still
// holds the database (its lock keeps every other from loading it where it lies), the file and
// its journal are loaded from copies beside it, as they stand at this moment.
#pragma once

#include <filesystem>
#include <string>

#include "server/database_journal.h"

inline void LoadStoredDatabase(const std::string& Path, TDatabase& Database) {
  namespace fs = std::filesystem;
  {
    TDatabaseLock Free;
    if (Free.Acquire(Path, 0) != TDatabaseLock::TResult::Held) {
      Free.Release();
      TDatabaseFile(Path).Load(Database);
      return;
    }
  }
  const fs::path Aside = fs::path(Path).parent_path() / ".stored_copy";
  fs::create_directories(Aside);
  const fs::path Copy = Aside / fs::path(Path).filename();
  fs::copy_file(Path, Copy, fs::copy_options::overwrite_existing);
  const std::string Journal = Path + ".jnl";
  if (fs::exists(Journal)) fs::copy_file(Journal, Copy.string() + ".jnl", fs::copy_options::overwrite_existing);
  TDatabaseFile(Copy.string()).Load(Database);
  fs::remove_all(Aside);
}

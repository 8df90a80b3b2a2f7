// How the time of every command of the record server grows with its input.  Each command runs
// in-process at its dispatcher, as server_bench does, at an input of size N and of 8 N (the records
// of a database, the words, memo lines or grid lines of one record, the rows of a batch or an
// import, the bytes of a file, the lines of a description's value tree), and its time at each is
// printed with their ratio.  The time is the processor time of the thread that answers (what the
// machine's other processes take from it, and the waits for the disk, do not count), the least of
// several runs.  Work that grows with its input takes about 8 times as long at 8 N, work that goes
// over all of it for each of its parts about 64 times; work over the records of a database of
// 8 N also waits longer for memory, which their 8 times the bytes no longer fit a core's caches.  The search index ("Y") of
// one record of 160,000 words is timed beside.
//
//   scaling_bench [N] [FOLDER] [FILTER]
// N: 2,000 by default (records; 10 N words for the index of one record).  FOLDER is where the
// benchmark makes the folder of its own that it works in (default: the temp folder); that folder
// goes when it ends.  FILTER: only the commands whose name holds it (with a leading "=": the one
// command of that name).  With QN_BENCH_REPLIES set, the start of each command's last reply is
// shown.  Each time is shown with the page faults of its run: on a virtual machine the first
// touch of a page can cost more than the work done on it, and a run of 8 N that needs more
// memory than the runs before it gave back pays for it.  With QN_BENCH_KEEP_MEMORY set, the
// memory freed stays with the process (as in the growth tests), so that only the work and the
// caches count.  Beside the times is the request's peak memory at N and at 8 N: the most heap it
// held at once beyond what was held before it (the largest of its runs, counted by
// tests/heap_count.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/bench_scratch.h"
#include "bench/bench_timing.h"
#include "bench/sample_records.h"
#include "platform/rtl/file_io.h"
#include "server/qnserver_form.h"
#include "tests/heap_count.h"
#include "tests/linear_time.h"

namespace {

using namespace qn_bench;
using TFields = std::map<std::string, std::string>;

// The grid text stream of Rows rows of Cols columns, the cells that Cell gives (empty ones left
// out).
std::string GridText(int Cols, int Rows, const std::function<std::string(int Col, int Row)>& Cell) {
  std::string Out;
  const auto Line = [&Out](int A, int B, const std::string* Text) {
    Out.append(std::to_string(A)).append(",").append(std::to_string(B));
    if (Text) Out.append(",").append(*Text);
    Out.append("\r\n");
  };
  Line(Cols, Rows, nullptr);
  for (int Row = 0; Row < Rows; ++Row)
    for (int Col = 0; Col < Cols; ++Col) {
      const std::string Text = Cell(Col, Row);
      if (!Text.empty()) Line(Col, Row, &Text);
    }
  return Out;
}

// A record grid of a header row, Lines lines of line IDs 1 to Lines and 5 values, and the empty
// last row.
std::string LineGrid(int Lines) {
  return GridText(6, Lines + 2, [Lines](int Col, int Row) {
    if (Row == 0) return "Head " + std::to_string(Col);
    if (Row > Lines) return std::string();
    return Col == 0 ? std::to_string(Row) : "v" + std::to_string((Row * 7 + Col) % 1000);
  });
}

// Distinct words of one length, none part of another.
std::string Words(int Count, const char* Lead = "w") {
  std::string Out;
  char Word[24];
  for (int i = 0; i < Count; ++i) {
    std::snprintf(Word, sizeof Word, "%s%07d ", Lead, static_cast<int>((i * 7919LL) % 10000000));
    Out += Word;
  }
  return Out;
}

// The body of "X" and "M": the grid stream wrapper, then (for "M") 100 column codes.
std::string GridWrapper(int Cols, int Rows, const std::string& Text, const std::vector<int>* Codes = nullptr) {
  std::string Body;
  TValueWriter W(Body);
  W.WriteInteger(Cols);
  W.WriteInteger(Rows);
  W.WriteChars(Text);
  if (Codes)
    for (int i = 0; i < 100; ++i) W.WriteInteger(i < static_cast<int>(Codes->size()) ? (*Codes)[static_cast<std::size_t>(i)] : -1);
  return Body;
}

// A configuration whose first description's value tree has Lines top-level lines.
TConfiguration TreeConfiguration(int Lines) {
  TConfiguration C;
  C.DescriptionNames[0] = "Colour";
  C.DetailNames[0] = "Number";
  for (int i = 0; i < Lines; ++i) {
    TDescriptionNode Node;
    Node.Text = "Value " + std::to_string(i);
    C.DescriptionTrees[0].Nodes.push_back(std::move(Node));
  }
  return C;
}

// The body of "CS" that stores the value trees of TreeConfiguration(Lines).
std::string TreeSaveBody(int Lines) {
  std::string Body;
  TValueWriter W(Body);
  TChangeMask Mask;
  for (int Col = 1; Col <= 10; ++Col) Mask.Set(ConfigMask::Trees, Col);
  Mask.Write(W);
  WriteConfiguration(W, TreeConfiguration(Lines), 1);
  return Body;
}

// Runs one timed request at N (Size 0) or 8 N (Size 1): a function of its own for each, which a
// profiler counts apart from the requests that ready it (valgrind --tool=callgrind
// --toggle-collect='*TimedRequest*' gives each one's instructions and calls).
template <int Size>
[[gnu::noipa]] void TimedRequest(const std::function<void()>& Timed) {
  Timed();
}

class TScalingBench {
public:
  explicit TScalingBench(const std::filesystem::path& Parent, std::string Filter, bool KeepMemory)
      : FScratch("qnscaling_bench", Parent), FFilter(std::move(Filter)), FKeepMemory(KeepMemory) {
    FForm = std::make_unique<TQNServerForm>(FScratch.Path().string());
    FForm->ESStaffFirstExecRequest(nullptr);
  }

  // The reply is kept, not copied: a copy of a reply of megabytes would be timed with the request.
  const std::string& Request(const std::string& UA, const std::string& Body = {}, const TFields& Fields = {}) {
    TMemoryRequest R(UA, Body);
    R.Fields = Fields;
    FForm->ExecRequest(R);
    FLastReply = std::move(R.Reply);
    return FLastReply;
  }
  TDatabase& Open(const std::string& Name) {
    Request("H:" + Name);
    return *FForm->Database();
  }

  // Writes a database of Records sample records, each then changed by Change, as Name.qnd (once).
  std::string Database(const std::string& Name, int Records,
                       const std::function<void(ItemRecord&, int)>& Change = {}) {
    const std::string File = (FScratch / (Name + ".qnd")).string();
    if (!FMade.insert(Name).second) return Name;
    TDatabase D;
    TRecordCodeGenerator Codes(1);
    D.Config.DetailNames[0] = "Number";
    D.Config.DescriptionNames[0] = "Category";
    D.Config.DescriptionKinds[1] = "Relational";
    D.Config.Grid3Columns = 5;
    D.Config.Grid4Columns = 5;
    for (int i = 0; i < Records; ++i) {
      ItemRecord& R = D.Record(D.NewRecord(Codes));
      FSample.Fill(R, i);
      if (Change) Change(R, i);
    }
    AtomicWriteFile(File, D.SaveToBytes(), false);
    return Name;
  }
  // The sample database of n records: one that the commands only read, or one that they change
  // (a database that requests changed reads otherwise than one loaded, while its journal is
  // written into it on a thread of its own).
  std::string Records(int n, bool Changed = false) { return Database((Changed ? "w" : "r") + std::to_string(n), n); }
  // A database of one sample record changed by Change.
  std::string OneRecord(const std::string& Kind, int n, const std::function<void(ItemRecord&)>& Change) {
    return Database(Kind + std::to_string(n), 1, [&](ItemRecord& R, int) { Change(R); });
  }

  std::filesystem::path Path(const std::string& Name) const { return FScratch / Name; }

  // One command: Prepare(n) readies a run and gives the request to time (the database it opens is
  // opened first, untimed).  The best of several runs at n and at 8 n, and their ratio.
  struct TRun {
    std::string Database;  // opened before the timed request; empty: none
    std::function<void()> Timed;
  };
  void Case(const std::string& Name, const std::string& Unit, int n, const std::function<TRun(int n)>& Prepare) {
    if (!FFilter.empty() && (FFilter[0] == '=' ? Name != FFilter.substr(1) : Name.find(FFilter) == std::string::npos))
      return;
    double Ms[2] = {0, 0};
    long Faults[2] = {0, 0};
    long long Peak[2] = {0, 0};
    for (int Size = 0; Size < 2; ++Size) {
      const int At = Size == 0 ? n : 8 * n;
      double Best = 1e300, Total = 0;
      // Short requests are run many times and the fastest taken; one that takes seconds once.
      for (int Round = 0; Round < 40 && (Round < 3 || Total < 300) && Total < 2000; ++Round) {
        ++FRound;
        TRun Run = Prepare(At);
        if (!Run.Database.empty()) Open(Run.Database);
        if (FKeepMemory) KeepFreedMemory();
        const long FaultsBefore = ThreadPageFaults();
        double T = 0;
        Peak[Size] = std::max(Peak[Size], heap_count::PeakOf([&] {
                                T = ThreadCpuSeconds([&Run, Size] {
                                      Size == 0 ? TimedRequest<0>(Run.Timed) : TimedRequest<1>(Run.Timed);
                                    }) * 1e3;
                              }));
        if (T < Best) Faults[Size] = ThreadPageFaults() - FaultsBefore;
        Best = std::min(Best, T);
        Total += T;
      }
      Ms[Size] = Best;
      if (std::getenv("QN_BENCH_REPLIES")) {
        std::string Shown;
        for (char C : FLastReply.substr(0, 72)) Shown += C >= ' ' && C < 127 ? C : '.';
        std::printf("  %s at %d: %zu bytes: %s\n", Name.c_str(), At, FLastReply.size(), Shown.c_str());
      }
    }
    const double Ratio = Ms[1] / std::max(Ms[0], 1e-3);
    std::printf("%-34s %-14s %9d %11.3f ms %11.3f ms %8.1f %7ld %7ld %10.3f MB %10.3f MB%s\n", Name.c_str(),
                Unit.c_str(), n, Ms[0], Ms[1], Ratio, Faults[0], Faults[1], static_cast<double>(Peak[0]) / 1e6,
                static_cast<double>(Peak[1]) / 1e6, Ratio > 10 ? "  *" : "");
    std::fflush(stdout);
    FRatios.push_back(Ratio);
  }

  int Over() const {
    return static_cast<int>(std::count_if(FRatios.begin(), FRatios.end(), [](double R) { return R > 10; }));
  }
  std::size_t Cases() const { return FRatios.size(); }
  // Counts the runs: a run that must not find what the one before it left takes it for a name.
  int Round() const { return FRound; }

private:
  TScratchFolder FScratch;
  std::string FFilter;
  bool FKeepMemory;
  std::unique_ptr<TQNServerForm> FForm;
  TSampleRecords FSample;
  std::set<std::string> FMade;
  std::vector<double> FRatios;
  int FRound = 0;
  std::string FLastReply;
};

// The code of record Index of the open database.
std::string CodeAt(TScalingBench& B, const std::string& Database, int Index) {
  return B.Open(Database).Record(Index).Code;
}

// "S" of the record with this code: its name and first memo from Record.
std::string SaveBody(const ItemRecord& Record) {
  std::string Body;
  TValueWriter W(Body);
  TChangeMask Mask;
  Mask.Set(RecordMask::Name, 0);
  Mask.Set(RecordMask::Memos, 0);
  Mask.Set(RecordMask::Descriptions, 1);
  Mask.Write(W);
  WriteItemRecord(W, Record, TRecordForm::Stream);
  return Body;
}

void Run(TScalingBench& B, int N) {
  using TRun = TScalingBench::TRun;
  std::printf("%-34s %-14s %9s %14s %14s %8s %7s %7s %13s %13s\n", "command", "input", "N", "at N", "at 8 N", "8N / N",
              "faults", "at 8 N", "peak at N", "peak at 8 N");
  std::printf("(processor time of the answering thread, the least of several runs, and that run's page faults;\n"
              " the most heap the request held at once beyond what was held before it)\n");

  // ---- record commands on a database of n records ----
  const auto Db = [&B](int n) { return B.Records(n); };
  const auto Changed = [&B](int n) { return B.Records(n, true); };
  for (const char* Letter : {"F", "G", "N", "P"})
    B.Case(std::string(Letter) + " (a record)", "records", N, [&, Letter](int n) {
      const std::string Name = Db(n);
      const std::string UA = Letter + CodeAt(B, Name, n / 2) + ":" + Name;
      return TRun{Name, [&B, UA] { B.Request(UA); }};
    });
  for (const char* Letter : {"E", "J"})
    B.Case(std::string(Letter) + " (a new record)", "records", N, [&, Letter](int n) {
      const std::string Name = Changed(n);
      return TRun{Name, [&B, UA = std::string(Letter) + ":" + Name] { B.Request(UA); }};
    });
  B.Case("S (a changed name)", "records", N, [&](int n) {
    const std::string Name = Changed(n);
    ItemRecord R = B.Open(Name).Record(n / 2);
    R.Name += " changed " + std::to_string(B.Round());
    return TRun{Name, [&B, UA = "S" + R.Code + ":" + Name, Body = SaveBody(R)] { B.Request(UA, Body); }};
  });
  B.Case("D (a record in the middle)", "records", N, [&](int n) {
    const std::string Name = Changed(n);
    return TRun{Name, [&B, UA = "D" + CodeAt(B, Name, B.Open(Name).Count() / 2) + ":" + Name] { B.Request(UA); }};
  });
  // Commands without a body or a record.
  for (const auto& [Command, Label] : {std::pair{"H", "H"}, std::pair{"A", "A"}, std::pair{"CL", "CL"},
                                       std::pair{"Y", "Y (the search index)"}})
    B.Case(Label, "records", N, [&, Command = Command](int n) {
      const std::string Name = Db(n);
      return TRun{Name, [&B, UA = Command + (":" + Name)] { B.Request(UA); }};
    });

  // ---- the server functions ("Z") over a database of n records ----
  // Detail 1 of record i is "Detail value 0 of i": the barcodes of the first record are looked
  // for through every record.
  const TFields Barcode{{"BarcodeField", "0"}, {"Barcode", "Detail value 0 of 0"}};
  const std::vector<std::pair<std::string, TFields>> Functions = {
      {"Add", {{"BarcodeField", "0"}, {"Barcode", "Detail value 0 of 0"}, {"Amount", "2"}, {"QuantityField", "34"}}},
      {"Jump", Barcode},
      {"DuplicateBarcode", {{"BarcodeField", "0"}, {"BarcodeValue", "Detail value 0 of 0"}, {"Record", "x"}}},
      {"BarcodeRequest", {{"BarcodeField", "0"}, {"Barcode", "Detail value 0 of 0"}, {"Field1", "27"}, {"Field2", "28"}}},
      {"EmailList", {{"NameField", "-1"}, {"EmailField", "1"}}},
      {"ReminderReport", {{"ReminderField", "2"}}},
      {"ListRecords", {}},
      {"RelateRecords", {}},
      {"QuantityReport", {{"QuantityField", "1"}, {"DesiredField", "2"}, {"BarcodeField", "0"}}},
      {"ValueReport", {{"Value1Field", "1"}, {"Value2Field", "-1"}, {"Value3Field", "3"}, {"Value4Field", "4"}, {"Value5Field", "5"}}},
      {"Replace", {{"field", "12"}, {"oldvalue", "value"}, {"newvalue", "value"}}},
      {"SetDefault", {{"field", "25"}, {"newvalue", "same"}}},
      {"SetConditional", {{"cfield", "0"}, {"field", "26"}, {"oldvalue", "Category 3:Long text"}, {"newvalue", "three"}}},
  };
  for (const auto& [Function, Fields] : Functions) {
    TFields All = Fields;
    All["Function"] = Function;
    const bool Changes = Function == "Add" || Function == "Replace" || Function == "SetDefault" || Function == "SetConditional";
    B.Case("Z " + Function, "records", N, [&, All, Changes](int n) {
      const std::string Name = Changes ? Changed(n) : Db(n);
      return TRun{Name, [&B, UA = "Z:" + Name, All] { B.Request(UA, {}, All); }};
    });
  }
  for (const char* Function : {"RemoveLine", "MoveUpLine", "MoveDownLine"})
    B.Case(std::string("Z ") + Function, "grid lines", N, [&, Function](int n) {
      const std::string Name = B.OneRecord("grid", n, [n](ItemRecord& R) {
        R.Grid3 = LineGrid(n);
        R.Grid3Rows = n + 2;
      });
      // Each run removes a line of its own.
      const TFields Fields{{"Function", Function}, {"Record", CodeAt(B, Name, 0)}, {"GridID", "3"},
                           {"LineID", std::to_string(n / 4 + B.Round())}};
      return TRun{Name, [&B, UA = "Z:" + Name, Fields] { B.Request(UA, {}, Fields); }};
    });

  // ---- searches, reports and tables over a database of n records ----
  const auto Cell3 = [](int Col, int Row, const std::string& Text) {
    return std::to_string(Col) + "," + std::to_string(Row) + "," + Text + "\r\n";
  };
  const std::string Terms = "11,3\r\n" + Cell3(3, 0, "0") + Cell3(4, 0, "1") + Cell3(5, 0, "Category") +
                            Cell3(10, 0, "0") + Cell3(3, 1, "230") + Cell3(4, 1, "1") + Cell3(5, 1, "Memo") +
                            Cell3(10, 1, "0") + Cell3(3, 2, "400") + Cell3(4, 2, "2") + Cell3(5, 2, "zz") +
                            Cell3(10, 2, "0");
  B.Case("2 (search of 3 terms)", "records", N, [&](int n) {
    const std::string Name = Db(n);
    return TRun{Name, [&B, UA = "2:" + Name, Terms] { B.Request(UA, Terms); }};
  });
  B.Case("1 (the last table again)", "records", N, [&](int n) {
    const std::string Name = Db(n);
    B.Open(Name);
    B.Request("2:" + Name, Terms);
    return TRun{Name, [&B, UA = "1:" + Name] { B.Request(UA); }};
  });
  B.Case("5 (display of every record)", "records", N, [&](int n) {
    const std::string Name = Db(n);
    TDatabase& D = B.Open(Name);
    const int Count = D.Count();
    const std::string Body = GridText(5, Count + 2, [&D](int Col, int Row) -> std::string {
      static const char* const Codes[] = {"28", "21", "0", "10", "20"};
      if (Row == 0) return "Column " + std::to_string(Col);
      if (Row == 1) return Codes[Col];
      return Col == 0 ? std::as_const(D).Record(Row - 2).Code : std::string();
    });
    return TRun{Name, [&B, UA = "5:" + Name, Body] { B.Request(UA, Body); }};
  });
  B.Case("3 (report)", "records", N, [&](int n) {
    const std::string Name = Db(n);
    const std::string Body = GridText(5, 2, [](int Col, int Row) -> std::string {
      static const char* const Codes[] = {"220", "230", "10", "110", "210"};
      return Row == 0 ? "Caption " + std::to_string(Col) : Codes[Col];
    });
    return TRun{Name, [&B, UA = "3:" + Name, Body] { B.Request(UA, Body); }};
  });
  B.Case("4 (graph of 7 categories)", "records", N, [&](int n) {
    const std::string Name = Db(n);
    const std::string Body = GridText(1, 9, [](int, int Row) -> std::string {
      return Row == 0 ? "Category" : Row == 1 ? "1" : "Category " + std::to_string(Row - 2) + ":Long text";
    });
    return TRun{Name, [&B, UA = "4:" + Name, Body] { B.Request(UA, Body); }};
  });
  B.Case("4 (graph of n categories)", "categories", std::min(N / 20, 125), [&](int n) {
    const std::string Name = Db(N);
    const std::string Body = GridText(1, n + 2, [](int, int Row) -> std::string {
      return Row == 0 ? "Category" : Row == 1 ? "1" : "Category " + std::to_string(Row - 2) + ":Long text";
    });
    return TRun{Name, [&B, UA = "4:" + Name, Body] { B.Request(UA, Body); }};
  });
  B.Case("B3 All", "records", N, [&](int n) {
    const std::string Name = Db(n);
    return TRun{Name, [&B, UA = "B3:" + Name] { B.Request(UA, "All"); }};
  });
  B.Case("B3 (every code, listed)", "records", N, [&](int n) {
    const std::string Name = Db(n);
    TDatabase& D = B.Open(Name);
    std::string Body;
    for (int i = D.Count() - 1; i >= 0; --i) Body += std::as_const(D).Record(i).Code + "\r\n";
    return TRun{Name, [&B, UA = "B3:" + Name, Body] { B.Request(UA, Body); }};
  });

  // ---- batches and imports of n rows ----
  const int Batch = std::min(N, MaxLineCommands / 8);
  B.Case("X (new lines into one grid)", "line commands", Batch, [&](int n) {
    const std::string Name = B.OneRecord("x" + std::to_string(B.Round()) + "_", n, [](ItemRecord&) {});
    const std::string Code = CodeAt(B, Name, 0);
    const std::string Text = GridText(6, n, [&Code](int Col, int Row) -> std::string {
      if (Col == 0) return Code;
      if (Col == 1) return "3UPDATELINE";
      if (Col == 2) return std::to_string(1000 + Row);
      return "value " + std::to_string(Row);
    });
    return TRun{Name, [&B, UA = "X:" + Name, Body = GridWrapper(5, n, Text)] { B.Request(UA, Body); }};
  });
  B.Case("X (a line into each record)", "line commands", Batch, [&](int n) {
    const std::string Name = Changed(n);
    TDatabase& D = B.Open(Name);
    const std::string Text = GridText(6, n, [&D](int Col, int Row) -> std::string {
      if (Col == 0) return std::as_const(D).Record(Row).Code;
      if (Col == 1) return Row % 2 ? "3" : "Copy";
      if (Col == 2) return "";
      return Col == 3 ? "1" : "copied";
    });
    return TRun{Name, [&B, UA = "X:" + Name, Body = GridWrapper(5, n, Text)] { B.Request(UA, Body); }};
  });
  B.Case("M (import)", "rows", N, [&](int n) {
    const std::string Name = "m" + std::to_string(B.Round());
    const std::string Text = GridText(4, n + 1, [](int Col, int Row) -> std::string {
      if (Row == 0) return "Head";
      return Col == 0 ? "Name " + std::to_string(Row) : Col == 1 ? "Colour " + std::to_string(Row % 50) : "d" + std::to_string(Row);
    });
    const std::vector<int> Codes{210, 0, 100, 300};
    return TRun{Name, [&B, UA = "M:" + Name, Body = GridWrapper(4, n + 1, Text, &Codes)] { B.Request(UA, Body); }};
  });

  // ---- files and configurations of size n ----
  // An attachment, and a picture of slot 3.
  for (const auto& [Save, Send, What] : {std::tuple{"RS", "RR", "attachment"}, std::tuple{"IS3", "IR3", "picture"}}) {
    B.Case(std::string(Save) + " (" + What + ")", "KB", N, [&, Save = Save](int n) {
      const std::string Name = Db(N);
      return TRun{Name, [&B, UA = Save + CodeAt(B, Name, 1) + ":" + Name, Body = std::string(n * 1024, 'r')] {
                    B.Request(UA, Body);
                  }};
    });
    B.Case(std::string(Send) + " (" + What + ")", "KB", N, [&, Save = Save, Send = Send](int n) {
      const std::string Name = Db(N);
      const std::string Code = CodeAt(B, Name, 2);
      B.Request(Save + Code + ":" + Name, std::string(n * 1024, 'r'));
      return TRun{Name, [&B, UA = Send + Code + ":" + Name] { B.Request(UA); }};
    });
  }
  B.Case("U (user list)", "lines", N, [&](int n) {
    const std::string Name = Db(N);
    std::string List;
    for (int i = 0; i < n; ++i) List += "user" + std::to_string(i) + "\r\n";
    AtomicWriteFile(B.Path("userlist.dat").string(), List, false);
    return TRun{Name, [&B, UA = "U:" + Name] { B.Request(UA); }};
  });
  B.Case("CS (value tree)", "tree lines", N, [&](int n) {
    const std::string Name = B.OneRecord("cs", n, [](ItemRecord&) {});
    return TRun{Name, [&B, UA = "CS:" + Name, Body = TreeSaveBody(n)] { B.Request(UA, Body); }};
  });
  B.Case("CL (value tree)", "tree lines", N, [&](int n) {
    const std::string Name = B.OneRecord("cl", n, [](ItemRecord&) {});
    B.Open(Name);
    B.Request("CS:" + Name, TreeSaveBody(n));
    return TRun{Name, [&B, UA = "CL:" + Name] { B.Request(UA); }};
  });
  B.Case("CreateDB (value tree)", "tree lines", N, [&](int n) {
    const std::string Set = "tree" + std::to_string(n);
    std::string Bytes;
    TValueWriter W(Bytes);
    WriteConfiguration(W, TreeConfiguration(n), 0);
    AtomicWriteFile(B.Path(Set + ".set").string(), Bytes, false);
    return TRun{"", [&B, UA = "CreateDB:c" + std::to_string(B.Round()) + ";" + Set] { B.Request(UA); }};
  });

  // ---- one record of size n ----
  const auto Memo = [](int n) {
    std::vector<std::string> Lines;
    for (int i = 0; i < n; ++i) Lines.push_back("Memo line " + std::to_string(i) + " of a long note");
    return Lines;
  };
  B.Case("S (a record of n memo lines)", "memo lines", N * 10, [&](int n) {
    const std::string Name = B.OneRecord("s", n, [](ItemRecord&) {});
    ItemRecord R = B.Open(Name).Record(0);
    R.Memos[0] = Memo(n);
    R.Memos[0][0] += std::to_string(B.Round());
    R.Descriptions[0] = Words(n / 10);
    return TRun{Name, [&B, UA = "S" + R.Code + ":" + Name, Body = SaveBody(R)] { B.Request(UA, Body); }};
  });
  B.Case("G (a record of n memo lines)", "memo lines", N * 10, [&](int n) {
    const std::string Name = B.OneRecord("g", n, [&](ItemRecord& R) { R.Memos[0] = Memo(n); });
    return TRun{Name, [&B, UA = "G" + CodeAt(B, Name, 0) + ":" + Name] { B.Request(UA); }};
  });
  B.Case("Y (one record of n words)", "words", N * 10, [&](int n) {
    const std::string Name = B.OneRecord("y", n, [n](ItemRecord& R) {
      R.Name = Words(n / 2);
      R.Details[4] = Words(n - n / 2, "d");
    });
    return TRun{Name, [&B, UA = "Y:" + Name] { B.Request(UA); }};
  });
  B.Case("2 (memo term, n memo lines)", "memo lines", N * 10, [&](int n) {
    const std::string Name = B.OneRecord("sm", n, [&](ItemRecord& R) { R.Memos[1] = Memo(n); });
    const std::string Body = "11,1\r\n" + Cell3(3, 0, "230") + Cell3(4, 0, "1") + Cell3(5, 0, "absent") + Cell3(10, 0, "0");
    return TRun{Name, [&B, UA = "2:" + Name, Body] { B.Request(UA, Body); }};
  });
  for (const char* Code : {"250", "410"})
    B.Case(std::string("2 (grid term ") + Code + ", n lines)", "grid lines", N, [&, Code](int n) {
      const std::string Name = B.OneRecord("gt", n, [n](ItemRecord& R) {
        R.Grid3 = LineGrid(n);
        R.Grid3Rows = n + 2;
      });
      const std::string Body = "11,1\r\n" + Cell3(3, 0, Code) + Cell3(4, 0, "1") + Cell3(5, 0, "absent") +
                               Cell3(6, 0, "absenz") + Cell3(10, 0, "0");
      return TRun{Name, [&B, UA = "2:" + Name, Body] { B.Request(UA, Body); }};
    });
  B.Case("B3 (one record of n lines)", "grid lines", N, [&](int n) {
    const std::string Name = B.OneRecord("grid", n, [n](ItemRecord& R) {
      R.Grid3 = LineGrid(n);
      R.Grid3Rows = n + 2;
    });
    return TRun{Name, [&B, UA = "B3:" + Name] { B.Request(UA, "All"); }};
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int N = argc > 1 ? std::max(std::stoi(argv[1]), 10) : 2000;
  const std::filesystem::path Parent = argc > 2 && argv[2][0] ? std::filesystem::path(argv[2]) : std::filesystem::path();
  std::printf("load %s\n", LoadAverage().c_str());
  TScalingBench B(Parent, argc > 3 ? argv[3] : "", std::getenv("QN_BENCH_KEEP_MEMORY") != nullptr);
  Run(B, N);
  std::printf("%d of %zu commands grow more than 10 times from N to 8 N (marked *)\n", B.Over(), B.Cases());
  std::printf("load %s\n", LoadAverage().c_str());
  return 0;
}

#include "server/search_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/rtl/sysutils.h"

namespace {

constexpr std::array<std::string_view, 8> CommonWords = {"the", "or", "if", "at", "an", "to", "too", "and"};
constexpr std::array<std::string_view, 4> LinkParts = {"<a", "a>", "href", "//"};

bool Kept(std::string_view Word) {
  if (Word.size() < 2) return false;
  for (std::string_view Common : CommonWords)
    if (Word == Common) return false;
  for (std::string_view Part : LinkParts)
    if (Word.find(Part) != std::string_view::npos) return false;
  return true;
}

// ---- which words are part of no word before them ----
//
// A word is new when it occurs in no word before it: no suffix of an earlier word begins with it.
// The suffixes of the words' text are sorted (by induced sorting, in time linear in the text), and
// the length of the prefix each has in common with the one before it in that order found.  The
// suffixes that begin with a word are then those around its own suffix in the order, up to where
// the common prefixes fall below its length: the nearest suffix on each side that begins in an
// earlier word tells, and one pass over the order finds them all with a stack.  All of it takes 9
// bytes a byte of text and the stack (12 bytes for each word at most, when the words come in
// their sorted order), and each step goes over the text or the order a few times.

using TIndex = std::uint32_t;
constexpr TIndex None = ~TIndex{0};

// The types of the suffixes of a text: S for one smaller than the suffix after it, L for one
// larger; the empty suffix after the text is smaller than any, and of type S.
class TSuffixTypes {
public:
  template <class TSymbol>
  TSuffixTypes(const TSymbol* Text, TIndex Size) : FSmaller(Size + std::size_t{1}), FSize(Size) {
    FSmaller[Size] = true;
    if (Size == 0) return;
    FSmaller[Size - 1] = false;
    for (TIndex i = Size - 1; i-- > 0;)
      FSmaller[i] = Text[i] < Text[i + 1] || (Text[i] == Text[i + 1] && FSmaller[i + 1]);
  }
  bool Smaller(TIndex i) const { return FSmaller[i]; }
  // The leftmost S of a run of S: the suffixes that are sorted first.
  bool Leftmost(TIndex i) const { return i > 0 && i <= FSize && FSmaller[i] && !FSmaller[i - 1]; }

private:
  std::vector<bool> FSmaller;
  TIndex FSize;
};

// The first (Ends: one past the last) place in the order of the suffixes of each symbol.
template <class TSymbol>
void Buckets(const TSymbol* Text, TIndex Size, std::vector<TIndex>& Bucket, bool Ends) {
  std::fill(Bucket.begin(), Bucket.end(), 0);
  for (TIndex i = 0; i < Size; ++i) ++Bucket[Text[i]];
  TIndex Sum = 0;
  for (TIndex& B : Bucket) {
    Sum += B;
    B = Ends ? Sum : Sum - B;
  }
}

// From the leftmost S suffixes placed in Order, places every L suffix and then every S suffix.
template <class TSymbol>
void Induce(const TSymbol* Text, TIndex Size, const TSuffixTypes& Types, TIndex* Order, std::vector<TIndex>& Bucket) {
  Buckets(Text, Size, Bucket, false);
  Order[Bucket[Text[Size - 1]]++] = Size - 1;  // after the empty suffix, which comes first
  for (TIndex r = 0; r < Size; ++r)
    if (const TIndex j = Order[r]; j != None && j > 0 && !Types.Smaller(j - 1)) Order[Bucket[Text[j - 1]]++] = j - 1;
  Buckets(Text, Size, Bucket, true);
  for (TIndex r = Size; r-- > 0;)
    if (const TIndex j = Order[r]; j != None && j > 0 && Types.Smaller(j - 1)) Order[--Bucket[Text[j - 1]]] = j - 1;
}

// Whether the texts from the leftmost S suffixes at a and b to the next ones are the same.
template <class TSymbol>
bool SameStretch(const TSymbol* Text, TIndex Size, const TSuffixTypes& Types, TIndex a, TIndex b) {
  for (TIndex d = 0;; ++d) {
    if (a + d == Size || b + d == Size) return false;  // the end of the text is like no symbol
    if (Text[a + d] != Text[b + d] || Types.Smaller(a + d) != Types.Smaller(b + d)) return false;
    if (d > 0 && Types.Leftmost(a + d)) return true;  // and so is b + d, the types being the same
  }
}

// Order: the start of each suffix of Text (Size symbols, each below Symbols), in the suffixes' order.
template <class TSymbol>
void SortSuffixes(const TSymbol* Text, TIndex Size, TIndex Symbols, TIndex* Order) {
  if (Size == 0) return;
  const TSuffixTypes Types(Text, Size);
  std::vector<TIndex> Bucket(Symbols);
  // The leftmost S suffixes sorted by their text up to the next one.
  std::fill(Order, Order + Size, None);
  Buckets(Text, Size, Bucket, true);
  for (TIndex i = 1; i < Size; ++i)
    if (Types.Leftmost(i)) Order[--Bucket[Text[i]]] = i;
  Induce(Text, Size, Types, Order, Bucket);
  TIndex Count = 0;
  for (TIndex r = 0; r < Size; ++r)
    if (Types.Leftmost(Order[r])) Order[Count++] = Order[r];
  // Each a name that stands for its text up to the next, the names in that text's order; kept
  // in the second half (two such suffixes are at least two apart), then moved to its end.
  std::fill(Order + Count, Order + Size, None);
  TIndex Names = 0;
  for (TIndex r = 0; r < Count; ++r) {
    if (r == 0 || !SameStretch(Text, Size, Types, Order[r - 1], Order[r])) ++Names;
    Order[Count + Order[r] / 2] = Names - 1;
  }
  TIndex* const Reduced = Order + Size - Count;
  for (TIndex From = Size, To = Size; From-- > Count;)
    if (Order[From] != None) Order[--To] = Order[From];
  // Their order: that of the suffixes of the text of names.
  if (Names < Count) {
    SortSuffixes(Reduced, Count, Names, Order);
  } else {
    for (TIndex i = 0; i < Count; ++i) Order[Reduced[i]] = i;
  }
  for (TIndex i = 1, j = 0; i < Size; ++i)
    if (Types.Leftmost(i)) Reduced[j++] = i;
  for (TIndex r = 0; r < Count; ++r) Order[r] = Reduced[Order[r]];
  // Placed at the ends of their symbols' places, last first, and every other suffix from them.
  std::fill(Order + Count, Order + Size, None);
  Buckets(Text, Size, Bucket, true);
  for (TIndex r = Count; r-- > 0;) {
    const TIndex j = Order[r];
    Order[r] = None;
    Order[--Bucket[Text[j]]] = j;
  }
  Induce(Text, Size, Types, Order, Bucket);
}

// The word each place of a text (words each followed by a blank) is in: the blanks before it,
// counted by 64 places at a time.
class TWordOfPlace {
public:
  explicit TWordOfPlace(std::string_view Text) : FBlocks(Text.size() / 64 + 1) {
    for (std::size_t i = 0; i < Text.size(); ++i)
      if (Text[i] == ' ') FBlocks[i / 64].Blanks |= std::uint64_t{1} << (i % 64);
    TIndex Sum = 0;
    for (TBlock& B : FBlocks) {
      B.Before = Sum;
      Sum += static_cast<TIndex>(std::popcount(B.Blanks));
    }
  }
  TIndex operator()(TIndex Place) const {
    const TBlock& B = FBlocks[Place / 64];
    return B.Before + static_cast<TIndex>(std::popcount(B.Blanks & ((std::uint64_t{1} << (Place % 64)) - 1)));
  }
  // Whether a word starts there.
  bool Starts(TIndex Place) const {
    return Place == 0 || (FBlocks[(Place - 1) / 64].Blanks >> ((Place - 1) % 64) & 1) != 0;
  }
  // The length of the word that starts there: up to the next blank.
  TIndex Length(TIndex Place) const {
    std::size_t Block = Place / 64;
    std::uint64_t Blanks = FBlocks[Block].Blanks >> (Place % 64);
    TIndex Length = 0;
    if (Blanks == 0) {
      Length = 64 - Place % 64;
      while ((Blanks = FBlocks[++Block].Blanks) == 0) Length += 64;
    }
    return Length + static_cast<TIndex>(std::countr_zero(Blanks));
  }

private:
  struct TBlock {
    std::uint64_t Blanks = 0;  // a bit for each place
    TIndex Before = 0;
  };
  std::vector<TBlock> FBlocks;
};

// One pass over the sorted suffixes: marks each word that the nearest suffix on either side of its
// own that begins in an earlier word begins with.  The stack holds words, each later than the one
// below it, with the common prefix from the last suffix met of that word to the last of the word
// above it (the top's: to the suffix at hand), and the word's length from its own suffix on while
// every suffix since begins with the word.  A word leaves the stack at the first suffix after its
// own of an earlier word.
void MarkFoundWords(const std::vector<TIndex>& Order, const std::vector<TIndex>& Common, const TWordOfPlace& WordOf,
                    std::vector<bool>& Found) {
  struct TOpen {
    TIndex Word, Common, Length = None;
    void Meet(TIndex Shared) {
      Common = std::min(Common, Shared);
      if (Shared < Length) Length = None;
    }
  };
  std::deque<TOpen> Stack;  // no room beyond what it holds
  for (const TIndex Place : Order) {
    if (!Stack.empty()) Stack.back().Meet(Common[Place]);  // with the suffix before it
    const TIndex Word = WordOf(Place);
    while (!Stack.empty() && Stack.back().Word > Word) {
      const TOpen Left = Stack.back();
      Stack.pop_back();
      if (Left.Length != None) Found[Left.Word] = true;
      if (!Stack.empty()) Stack.back().Meet(Left.Common);
    }
    TIndex Shared = 0;  // with the nearest suffix before it of an earlier word
    if (!Stack.empty() && Stack.back().Word == Word) {
      TOpen& Top = Stack.back();
      if (Stack.size() > 1) {
        TOpen& Below = Stack[Stack.size() - 2];
        Below.Meet(Top.Common);
        Shared = Below.Common;
      }
      Top.Common = None;
    } else {
      if (!Stack.empty()) Shared = Stack.back().Common;
      Stack.push_back({Word, None});
    }
    if (WordOf.Starts(Place)) {
      const TIndex Length = WordOf.Length(Place);
      if (Shared >= Length) Found[Word] = true;
      Stack.back().Length = Length;
    }
  }
}

// Drops from Words (words each followed by a blank) every word that occurs in a word before it.
void KeepNewWords(std::string& Words) {
  if (Words.size() >= None) throw std::length_error("The words are too long to index");
  const auto Size = static_cast<TIndex>(Words.size());
  std::vector<bool> Found;
  {
    std::vector<TIndex> Order(Size);
    SortSuffixes(reinterpret_cast<const unsigned char*>(Words.data()), Size, 256, Order.data());
    // The prefix each suffix has in common with the one before it in the order, found in the
    // order of the text: the next suffix's is at most one shorter.
    std::vector<TIndex> Common(Size, None);
    for (TIndex r = 1; r < Size; ++r) Common[Order[r]] = Order[r - 1];
    for (TIndex p = 0, Shared = 0; p < Size; ++p) {
      if (Common[p] == None) {
        Common[p] = Shared = 0;
        continue;
      }
      const TIndex q = Common[p];
      while (p + Shared < Size && q + Shared < Size && Words[p + Shared] == Words[q + Shared]) ++Shared;
      Common[p] = Shared;
      if (Shared > 0) --Shared;
    }
    const TWordOfPlace WordOf(Words);
    Found.assign(WordOf(Size), false);
    MarkFoundWords(Order, Common, WordOf, Found);
  }
  std::size_t To = 0, Word = 0;
  for (std::size_t From = 0; From < Words.size(); ++Word) {
    const std::size_t End = Words.find(' ', From) + 1;
    if (!Found[Word]) {
      std::copy(Words.begin() + static_cast<std::ptrdiff_t>(From), Words.begin() + static_cast<std::ptrdiff_t>(End),
                Words.begin() + static_cast<std::ptrdiff_t>(To));
      To += End - From;
    }
    From = End;
  }
  Words.resize(To);
}

// A record's words so far.  Most records have few words: until their words pass ShortWords
// bytes, each is looked for in those before it; every word after that is taken, and those that
// occur in a word before them are dropped at the end, all at once.
struct TIndexWords {
  static constexpr std::size_t ShortWords = 4096;
  std::string Words;

  void Clear() { Words.clear(); }
  // A word that occurs anywhere in the words so far, even inside another, is not added.
  void Add(std::string_view Word) {
    if (Words.size() <= ShortWords && Words.find(Word) != std::string::npos) return;
    Words += Word;
    Words += ' ';
  }
  const std::string& Done() {
    if (Words.size() > ShortWords) KeepNewWords(Words);
    return Words;
  }
};

void AddWords(const std::string& Field, TIndexWords& Index) {
  const std::string Lower = LowerCase(Field);
  std::size_t From = 0;
  while (From <= Lower.size()) {
    std::size_t End = Lower.find_first_of(" ,:;", From);
    if (End == std::string::npos) End = Lower.size();
    const std::string_view Word(Lower.data() + From, End - From);
    if (Kept(Word)) Index.Add(Word);
    From = End + 1;
  }
}

std::string IndexWords(const ItemRecord& Record, TIndexWords& Index) {
  Index.Clear();
  std::size_t Bytes = Record.Name.size() + 1;
  const auto Count = [&Bytes](const auto& Fields) {
    for (const std::string& Field : Fields) Bytes += Field.size() + 1;
  };
  Count(Record.Descriptions);
  Count(Record.Details);
  Count(Record.Others);
  Index.Words.reserve(Bytes);  // its most: no copy as it grows
  AddWords(Record.Name, Index);
  for (const std::string& Field : Record.Descriptions) AddWords(Field, Index);
  for (const std::string& Field : Record.Details) AddWords(Field, Index);
  for (const std::string& Field : Record.Others) AddWords(Field, Index);
  return Index.Done();
}

}  // namespace

std::string IndexWords(const ItemRecord& Record) {
  TIndexWords Index;
  return IndexWords(Record, Index);
}

void BuildSearchIndex(const THandlerContext& Context, const std::string& FileName) {
  const TDatabase& D = Context.Database;
  TQnStringGrid SearchIndex(nullptr);
  ClearGrid(SearchIndex, 3, D.Count() + 1);
  SearchIndex.SetFixedCols(1);
  SearchIndex.SetFixedRows(0);
  SearchIndex.FieldDelimiter = ',';
  TIndexWords Index;  // its memory serves every record in turn
  for (int i = 0; i < D.Count(); ++i) {
    const ItemRecord& R = D.Record(i);
    SearchIndex.SetCells(1, i, R.Code);
    SearchIndex.SetCells(2, i, IndexWords(R, Index));
  }
  SearchIndex.SaveToCSV(FileName);
}

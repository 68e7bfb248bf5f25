// Reading and writing whole document files, with the result records of every step.
#include "encoding/TextFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "encoding/Conversion.h"
#include "encoding/Detection.h"
#include "encoding/EncodingNames.h"
#include "markup/ResultLog.h"
#include "markup/TextStorage.h"
#include "platform/CodePage.h"
#include "platform/LargePages.h"
#include "platform/LastError.h"
#include "platform/VectorSearch.h"
#include "platform/WideFile.h"

namespace zeb {

namespace {

constexpr int32_t kProbeSize = 1024;
// Sizes and positions are kept below this, the largest a 32-bit signed count can describe.
constexpr int64_t kFileLimit = int64_t{1} << 31;
// Raw UTF-16 big-endian is swapped and written a piece of this many units at a time.
constexpr size_t kWriteUnits = size_t{1} << 18;

// The file is read a piece at a time, each searched for zero units while it is still in the cache.
constexpr size_t kReadPiece = size_t{1} << 18;
// The bytes of a UTF-8 character that a piece can end inside.
constexpr size_t kUtf8Carry = 3;

// The offset of the first unit whose value is 0 among `count` units, or `count`; files seldom hold one,
// so the search is the whole cost.
template <typename Unit>
size_t FirstZeroUnit(const Unit* units, size_t count) {
    if constexpr (sizeof(Unit) == 1) {
        const void* const zero = std::memchr(units, 0, count);
        return zero != nullptr ? static_cast<size_t>(static_cast<const Unit*>(zero) - units) : count;
    } else if constexpr (sizeof(Unit) == sizeof(ZChar)) {
        return FindUnitWithin(units, 0, static_cast<int32_t>(count), 0, 0, 0);
    } else {
        return static_cast<size_t>(std::find(units, units + count, Unit{0}) - units);
    }
}

size_t FirstZeroUnit(const void* buffer, size_t count, int32_t unitWidth) {
    switch (unitWidth) {
        case 2:
            return FirstZeroUnit(static_cast<const ZChar*>(buffer), count);
        case 4:
            return FirstZeroUnit(static_cast<const uint32_t*>(buffer), count);
        default:
            return FirstZeroUnit(static_cast<const uint8_t*>(buffer), count);
    }
}

// Removes the units whose value is 0 from the first of them, at `first`, on, keeping the order of the
// rest; returns how many remain.
template <typename Unit>
size_t RemoveZeroUnits(Unit* units, size_t count, size_t first) {
    if (first >= count) return count;
    return static_cast<size_t>(std::remove(units + first, units + count, Unit{0}) - units);
}

void SwapUnitBytes(ZChar* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint16_t u = static_cast<uint16_t>(units[i]);
        units[i] = static_cast<ZChar>(static_cast<uint16_t>(u >> 8 | u << 8));
    }
}

bool IsUtf32Name(const ZString& name) {
    return CodePageFromName(name.c_str()) == kCodePageUtf32;
}

}  // namespace

// The converted bytes of a save go to the stream through WriteBlock, which reports a failed write; the
// failure is remembered, so that it is not reported again as the conversion's.
class TextFile::BlockSink final : public ByteSink {
  public:
    explicit BlockSink(TextFile& file) : file_(file) {}
    bool Take(const uint8_t* bytes, size_t count) override {
        failed = !file_.WriteBlock(bytes, count);
        return !failed;
    }
    bool failed = false;

  private:
    TextFile& file_;
};

TextFile::~TextFile() {
    if (stream_ != nullptr) CloseFile(stream_);
    AbandonReplacement(replacement_);
}

void TextFile::Append(ResultRecord record, const ZChar* value, std::optional<int64_t> number) {
    ResultArgs args{.value = value};
    if (number) args.number = static_cast<int32_t>(*number);
    AppendResult(resultLog, record, args);
}

bool TextFile::ReportFileError(uint32_t fallback) {
    AppendFileError(resultLog, fallback);
    return false;
}

bool TextFile::WriteMark(const uint8_t* bytes, int32_t length) {
    SetLastErrorCode(0);
    if (WriteBytes(replacement_.stream, bytes, static_cast<size_t>(length)) != static_cast<size_t>(length)) {
        return ReportFileError(kErrorWriteFault);
    }
    position = length;
    return true;
}

bool TextFile::OpenTextFile(const ZChar* path) {
    resultLog.clear();
    unitWidth = 1;
    if (path == nullptr) {
        SetLastErrorCode(kErrorInvalidArgument);
        return ReportFileError();
    }
    const ByteOrderMark* mark = nullptr;
    bool markless = false;
    if ((mode & ModeWrite) != 0) {
        if (!BeginReplacement(path, replacement_)) return ReportFileError();
        for (const ByteOrderMark& entry : ByteOrderMarkTable) {
            if ((mode & entry.modeBit) != 0) {
                mark = &entry;
                break;
            }
        }
        if (mark != nullptr) {
            unitWidth = mark->length == 2 ? 2 : 1;
            encodingName = mark->encodingName;
            if (!WriteMark(mark->bytes, mark->length)) return false;
        }
    } else {
        stream_ = OpenWideFile(path, ZEB_T("rb"));
        if (stream_ == nullptr) return ReportFileError();
        // Sizes that cannot be taken (a pipe) or that a 32-bit count cannot hold are refused here.
        SetLastErrorCode(0);
        if (!SeekToEnd(stream_) || (fileSize = TellPosition(stream_)) < 0 || !SeekTo(stream_, 0)) {
            return ReportFileError(kErrorReadFault);
        }
        if (fileSize >= kFileLimit) {
            SetLastErrorCode(kErrorFileTooLarge);
            return ReportFileError();
        }
        mode &= ~kModeMarkBits;
        position = 0;
        if (fileSize > 0) {
            const int32_t probeSize = static_cast<int32_t>(std::min<int64_t>(kProbeSize, fileSize));
            uint8_t probe[kProbeSize];
            SetLastErrorCode(0);
            if (ReadBytes(stream_, probe, static_cast<size_t>(probeSize)) != static_cast<size_t>(probeSize)) {
                return ReportFileError(kErrorEndOfFile);
            }
            for (const ByteOrderMark& entry : ByteOrderMarkTable) {
                if (entry.length <= probeSize && std::memcmp(probe, entry.bytes, entry.length) == 0) {
                    mark = &entry;
                    break;
                }
            }
            if (mark != nullptr) {
                mode |= mark->modeBit;
                unitWidth = mark->length == 2 ? 2 : 1;
                encodingName = mark->encodingName;
                position = mark->length;
            } else if (const MarklessForm form = DetectMarklessForm(probe, probeSize);
                       form != MarklessForm::None) {
                // Units of 16 or 32 bits without a mark are read as what they are. UTF-16 takes its mark
                // bit, so that the next save writes the same form, marked, which every later load reads
                // as UTF-16 too; our UTF-32 saves are written without a mark, as this load reads them.
                if (form == MarklessForm::Utf32) {
                    encodingName = ZEB_T("UTF-32");
                } else {
                    const ByteOrderMark& sameForm = ByteOrderMarkTable[form == MarklessForm::Utf16Le ? 1 : 2];
                    mode |= sameForm.modeBit;
                    unitWidth = 2;
                    encodingName = sameForm.encodingName;
                }
                markless = true;
            } else {
                // The declaration is searched in the probe read as UTF-8; a 0 byte ends that text.
                ZChar probeText[kProbeSize + 1 + kTextPadding];
                ConversionRequest request(ZEB_T("UTF-8"), probe, probeSize);
                request.outputCount = probeSize;
                const int32_t units = ConvertText(request, probeText, ZEB_T("UTF-16"));
                probeText[units] = 0;
                encodingName = DetectDeclaredEncoding(probeText);
                if (IsWideEncodingName(encodingName)) {
                    // A declaration that reads as single bytes is wrong about 16- or 32-bit units: the
                    // file is read as if it declared nothing, by the UTF-8 test and then the ANSI page.
                    Append(ResultRecord::DeclarationIgnored, encodingName.c_str());
                    encodingName.clear();
                } else if (encodingName.empty() && probe[0] == '<') {
                    encodingName = ZEB_T("UTF-8");
                }
            }
            if (!SeekTo(stream_, position)) {
                return ReportFileError(kErrorReadFault);
            }
        }
    }
    if (mark != nullptr) Append(ResultRecord::Bom);
    if (markless) Append(ResultRecord::MarklessDetection);
    return true;
}

bool TextFile::ReadRaw(void* buffer) noexcept {
    SetLastErrorCode(0);
    auto* bytes = static_cast<uint8_t*>(buffer);
    const size_t width = static_cast<size_t>(unitWidth);
    firstZero_ = requestSize / width;
    for (size_t done = 0; done < requestSize;) {
        const size_t piece = std::min(kReadPiece, requestSize - done);
        if (ReadBytes(stream_, bytes + done, piece) != piece) return false;
        // Pieces start at whole units; a last part unit is not content.
        if (firstZero_ == requestSize / width) {
            const size_t found = FirstZeroUnit(bytes + done, piece / width, unitWidth);
            if (found < piece / width) firstZero_ = done / width + found;
        }
        done += piece;
    }
    return true;
}

bool TextFile::ReadBlock(void* buffer) {
    return SettleBlock(buffer, ReadRaw(buffer));
}

bool TextFile::SettleBlock(void* buffer, bool read) {
    if (!read) return ReportFileError(kErrorEndOfFile);
    const size_t units = requestSize / static_cast<size_t>(unitWidth);
    size_t kept;
    switch (unitWidth) {
        case 2:
            kept = RemoveZeroUnits(static_cast<ZChar*>(buffer), units, firstZero_);
            break;
        case 4:
            kept = RemoveZeroUnits(static_cast<uint32_t*>(buffer), units, firstZero_);
            break;
        default:
            kept = RemoveZeroUnits(static_cast<uint8_t*>(buffer), units, firstZero_);
            break;
    }
    NoteRead(kept);
    if (unitWidth == 2 && (mode & ModeUtf16Be) != 0) {
        SwapUnitBytes(static_cast<ZChar*>(buffer), unitCount);
        Append(ResultRecord::EndianSwap);
    }
    return true;
}

void TextFile::NoteRead(size_t kept) {
    unitCount = requestSize / static_cast<size_t>(unitWidth);
    position += static_cast<int64_t>(requestSize);
    Append(ResultRecord::Read, encodingName.c_str(), static_cast<int64_t>(unitCount));
    if (kept != unitCount) {
        Append(ResultRecord::NullsRemoved, nullptr, static_cast<int64_t>(unitCount - kept));
        unitCount = kept;
    }
}

bool TextFile::ReadText(ZString& text) {
    resultLog.clear();
    if (requestSize == 0) {
        Append(ResultRecord::Read, encodingName.c_str(), 0);
        return true;
    }
    if ((mode & (ModeUtf16Le | ModeUtf16Be)) != 0) {
        // Raw UTF-16 goes straight into the text's storage; an odd last byte is read and dropped.
        const size_t units = requestSize / 2;
        ReserveText(text, units + units / 100 + kTextPadding);
        bool read = false;
        OverwriteText(text, units + (requestSize & 1), [&](ZChar* storage) { read = ReadRaw(storage); });
        if (!SettleBlock(text.data(), read)) {
            ZString().swap(text);
            return false;
        }
        text.resize(unitCount);
        return true;
    }

    if (IsUtf32Name(encodingName)) unitWidth = 4;
    std::unique_ptr<uint8_t[]> bytes;
    const uint8_t* content;
    if (unitWidth == 1 && !encodingName.empty() && CodePageFromName(encodingName.c_str()) == kCodePageUtf8)
        return ReadUtf8(text);
    if (unitWidth == 1 && encodingName.empty()) {
        // No encoding named: likely UTF-8, which only a test of all the bytes tells. They are read into
        // the upper half of the text's own storage and converted forward in place, so the file needs no
        // buffer of its own.
        ReserveText(text, requestSize + requestSize / 100 + kTextPadding);
        bool read = false;
        OverwriteText(text, requestSize, [&](ZChar* storage) {
            read = ReadRaw(reinterpret_cast<uint8_t*>(storage) + requestSize);
        });
        uint8_t* upper = reinterpret_cast<uint8_t*>(text.data()) + requestSize;
        if (!SettleBlock(upper, read)) {
            ZString().swap(text);
            return false;
        }
        if (SettleUtf8(upper)) return ConvertUtf8InPlace(upper, text);
        // Not UTF-8 after all: the bytes move out of the text's storage for the code page's conversion.
        bytes.reset(new uint8_t[unitCount]);
        std::memcpy(bytes.get(), upper, unitCount);
        ZString().swap(text);
        content = bytes.get();
    } else {
        bytes.reset(new uint8_t[requestSize]);
        if (!ReadBlock(bytes.get())) return false;
        content = bytes.get();
    }
    // Measure, then convert straight into the text; the file's bytes go as soon as they are converted.
    ConversionRequest request(encodingName.c_str(), content, static_cast<int32_t>(unitCount));
    const int32_t needed = ConvertText(request, nullptr, ZEB_T("UTF-16"));
    size_t produced = 0;
    if (needed > 0) {
        const size_t units = static_cast<size_t>(needed);
        ReserveText(text, units + units / 100 + kTextPadding);
        text.resize(units);
        request.outputCount = needed;
        produced = static_cast<size_t>(ConvertText(request, text.data(), nullptr));
    }
    bytes.reset();
    // Zero bytes are gone, but some encodings can still write U+0000 (UTF-7's "+AAA-"); the scanner
    // would take it for the end of the text.
    produced = RemoveZeroUnits(text.data(), produced, FirstZeroUnit(text.data(), produced));
    text.resize(produced);
    Append(ResultRecord::ConvertedTo, ZEB_T("UTF-16"), static_cast<int64_t>(produced));
    return true;
}

// UTF-8 named before the read (by the mark, the declaration or a first '<') is converted a piece at a
// time as it is read, from a buffer that stays in the cache: the bytes cross memory once, on their way
// in, instead of being stored and read back.
bool TextFile::ReadUtf8(ZString& text) {
    // A piece, and the bytes of a character that the piece before it ended inside.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kReadPiece + kUtf8Carry]);
    ReserveText(text, requestSize + requestSize / 100 + kTextPadding);
    SetLastErrorCode(0);
    bool read = true;
    size_t produced = 0;
    size_t removed = 0;
    OverwriteText(text, requestSize, [&](ZChar* units) noexcept {
        uint8_t* const bytes = buffer.get();
        size_t held = 0;
        for (size_t done = 0; done < requestSize;) {
            const size_t piece = std::min(kReadPiece, requestSize - done);
            if (ReadBytes(stream_, bytes + held, piece) != piece) {
                read = false;
                return;
            }
            done += piece;
            size_t count = held + piece;
            const size_t zero = FirstZeroUnit(bytes + held, piece);
            if (zero < piece) {
                const size_t kept = RemoveZeroUnits(bytes, count, held + zero);
                removed += count - kept;
                count = kept;
            }
            // The last piece is converted whole; the others up to a character that may run on.
            const size_t whole = done < requestSize ? Utf8PieceLength(bytes, count) : count;
            // UTF-8 never gives more units than it has bytes: the units written so far stay below the
            // bytes read, so the rest of the storage holds what the rest of the bytes give.
            produced += static_cast<size_t>(MultiByteToWide(kCodePageUtf8, bytes, static_cast<int32_t>(whole),
                                                            units + produced,
                                                            static_cast<int32_t>(requestSize - produced)));
            held = count - whole;
            std::memmove(bytes, bytes + whole, held);
        }
    });
    buffer.reset();
    if (!read) {
        ZString().swap(text);
        return ReportFileError(kErrorEndOfFile);
    }
    NoteRead(requestSize - removed);
    return FitConverted(text, produced);
}

bool TextFile::SettleUtf8(const uint8_t* bytes) {
    const bool utf8 = IsUtf8Text(bytes, static_cast<int32_t>(unitCount));
    if (utf8) {
        encodingName = ZEB_T("UTF-8");
        UpdateResult(resultLog, ResultRecord::Read, {.value = encodingName.c_str()});
    }
    Append(ResultRecord::Utf8Detection);
    return utf8;
}

bool TextFile::ConvertUtf8InPlace(const uint8_t* bytes, ZString& text) {
    return FitConverted(
        text, static_cast<size_t>(Utf8ToWideInPlace(bytes, static_cast<int32_t>(unitCount), text.data())));
}

bool TextFile::FitConverted(ZString& text, size_t produced) {
    text.resize(produced);
    // Text of many multi-byte characters needs far fewer units than its bytes: it gets storage of its
    // own size, with the usual spare hundredth. Text with a few of them (a twentieth of its bytes, as
    // in a file of many translations) keeps what it has, and spares the copy.
    const size_t wanted = produced + produced / 100;
    if (text.capacity() > wanted + wanted / 16 + 64) {
        ZString fitted;
        fitted.reserve(wanted + kTextPadding);
        fitted.assign(text);
        text.swap(fitted);
    }
    Append(ResultRecord::ConvertedTo, ZEB_T("UTF-16"), static_cast<int64_t>(produced));
    return true;
}

bool TextFile::WriteBlock(const void* bytes, size_t count) {
    SetLastErrorCode(0);
    if (count == 0 || WriteBytes(replacement_.stream, bytes, count) != count) {
        return ReportFileError(count == 0 ? kErrorInvalidArgument : kErrorWriteFault);
    }
    position += static_cast<int64_t>(count);
    return true;
}

bool TextFile::Reserve(int64_t length) {
    SetLastErrorCode(0);
    return ReserveReplacement(replacement_, length) || ReportFileError(kErrorWriteFault);
}

bool TextFile::WriteText(const ZString& text) {
    resultLog.clear();
    const size_t count = text.size();
    if (count == 0) {
        Append(ResultRecord::Write, encodingName.c_str(), 0);
        return true;
    }
    if ((mode & (ModeUtf16Le | ModeUtf16Be)) != 0) {
        if (position + static_cast<int64_t>(count) * 2 >= kFileLimit) {
            SetLastErrorCode(kErrorFileTooLarge);
            return ReportFileError();
        }
        if (!Reserve(position + static_cast<int64_t>(count) * 2)) return false;
        if ((mode & ModeUtf16Be) == 0) {
            if (!WriteBlock(text.data(), count * sizeof(ZChar))) return false;
        } else {
            // The document's own text stays as it is: the units are swapped a piece at a time in a copy.
            Append(ResultRecord::EndianSwap);
            std::unique_ptr<ZChar[]> swapped(new ZChar[std::min(count, kWriteUnits)]);
            for (size_t from = 0; from < count; from += kWriteUnits) {
                const size_t units = std::min(count - from, kWriteUnits);
                std::memcpy(swapped.get(), text.data() + from, units * sizeof(ZChar));
                SwapUnitBytes(swapped.get(), units);
                if (!WriteBlock(swapped.get(), units * sizeof(ZChar))) return false;
            }
        }
        unitCount = count;
        Append(ResultRecord::Write, encodingName.c_str(), static_cast<int64_t>(count));
        return true;
    }

    if (IsUtf32Name(encodingName)) unitWidth = 4;
    // Measured first, so that a text too large for the file is refused before its first byte; then
    // converted once more and written a chunk at a time.
    bool replaced = false;
    const int64_t needed = EncodeText(encodingName, text.data(), count, nullptr, replaced);
    Append(ResultRecord::ConvertedFrom, ZEB_T("UTF-16"), static_cast<int64_t>(count));
    if (needed <= 0) {
        // Nothing to write: the encoding is one the platform cannot produce.
        SetLastErrorCode(kErrorInvalidArgument);
        return ReportFileError();
    }
    if (position + needed >= kFileLimit) {
        SetLastErrorCode(kErrorFileTooLarge);
        return ReportFileError();
    }
    if (!Reserve(position + needed)) return false;
    BlockSink sink(*this);
    const int64_t written = EncodeText(encodingName, text.data(), count, &sink, replaced);
    if (sink.failed) return false;
    if (written != needed) {
        SetLastErrorCode(kErrorInvalidArgument);
        return ReportFileError();
    }
    if (replaced) Append(ResultRecord::ConversionLoss);
    unitCount = static_cast<size_t>(written / unitWidth);
    Append(ResultRecord::Write, encodingName.c_str(), static_cast<int64_t>(unitCount));
    return true;
}

bool TextFile::SettleWriteEncoding(const ZString& text) {
    if (!encodingName.empty() || text.empty()) return true;
    // The document's own text has the padding the scanner needs; any other is scanned from a copy.
    ZString copy;
    if (PaddedRoom(text) < text.size()) copy = PaddedCopy(text);
    ZString declared = DetectDeclaredEncoding(copy.empty() ? text.c_str() : copy.c_str());
    const int32_t codePage = CodePageFromName(declared.c_str());
    if ((mode & kModeMarkBits) == 0 && (codePage == 1200 || codePage == 1201)) {
        // A code page cannot write UTF-16: the text goes out raw behind its mark, as a load would
        // remember it.
        const ByteOrderMark& mark = ByteOrderMarkTable[codePage == 1200 ? 1 : 2];
        mode |= mark.modeBit;
        unitWidth = 2;
        encodingName = mark.encodingName;
        if (!WriteMark(mark.bytes, mark.length)) return false;
        Append(ResultRecord::Bom);
        return true;
    }
    encodingName = declared.empty() ? ZString(ZEB_T("UTF-8")) : std::move(declared);
    return true;
}

bool TextFile::Close(bool keep) {
    bool closed = true;
    if (stream_ != nullptr) {
        SetLastErrorCode(0);
        closed = CloseFile(stream_);
        stream_ = nullptr;
    } else if (keep) {
        SetLastErrorCode(0);
        closed = CommitReplacement(replacement_);
    } else {
        AbandonReplacement(replacement_);
    }
    if (!closed) ReportFileError(kErrorWriteFault);
    mode &= ~(ModeRead | ModeWrite);
    return closed;
}

void AppendFileError(ZString& log, uint32_t fallback) {
    if (LastErrorCode() == 0) SetLastErrorCode(fallback);
    const uint32_t code = LastErrorCode();
    ZString message = LastErrorMessage(code);
    const size_t lineEnd = message.find_first_of(ZEB_T("\r\n"));
    if (lineEnd != ZString::npos) message.resize(lineEnd);
    AppendResult(log, ResultRecord::FileError,
                 {.value = message.c_str(), .number = static_cast<int32_t>(code)});
}

bool LoadDocumentFile(const ZChar* path, ZString& text, ZString* log, uint32_t* flags) {
    TextFile file;
    file.mode = (flags != nullptr ? *flags : 0) | ModeRead;
    const bool opened = file.OpenTextFile(path);
    if (log != nullptr) *log = file.resultLog;
    ZString().swap(text);  // the old text's storage goes before the new one is read
    if (!opened) return false;
    file.requestSize = static_cast<size_t>(file.fileSize - file.position);
    const bool read = file.ReadText(text);
    file.Close(false);
    if (log != nullptr) *log += file.resultLog;
    if (flags != nullptr) *flags = file.mode;
    return read;
}

bool SaveDocumentFile(const ZChar* path, const ZString& text, ZString* log, uint32_t* flags) {
    TextFile file;
    file.mode = (flags != nullptr ? *flags : 0) | ModeWrite;
    const bool opened = file.OpenTextFile(path) && file.SettleWriteEncoding(text);
    if (log != nullptr) *log = file.resultLog;
    if (!opened) return false;
    const bool written = file.WriteText(text);
    const bool closed = file.Close(written);
    if (log != nullptr) *log += file.resultLog;
    // Only a save that happened carries its form to the next one: a mark it failed to write is not
    // handed on to a document that may declare another encoding.
    if (flags != nullptr && written && closed) *flags = file.mode;
    return written && closed;
}

}  // namespace zeb

/*
 * Writes and reads the tagged records that follow a drawing's objects. A record is a two-byte tag,
 * a four-byte body length and the body, so a reader can pass over a tag it does not know. Writing
 * goes in a fixed order: selection, font names, custom transformations. Reading loops until the
 * file ends and dispatches on the tag, turning file numbers into objects through the number map,
 * so the objects must already be in the current drawing. Font indexes are shared state: those
 * below the installed count name installed fonts, and those from the count up name entries of the
 * drawing's stored font list by position.
 */
#include "model/extension_records.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/drawing_file_format.h"
#include "model/file_stream.h"
#include "model/geo_object.h"
#include "model/memory.h"
#include "model/numeric_helpers.h"
#include "model/object_list.h"
#include "model/list_walk_hints.h"
#include "model/record_reader.h"
#include "model/render_hooks.h"
#include "model/result_codes.h"
#include "model/services_hooks.h"
#include "platform/message_box.h"

namespace vistrel {

namespace {

// Without the hook the count is 0, so index 0 already refers to the first stored font name.
int16_t HookFontCount()
{
    auto& hooks = GetDrawingFileHooks();
    return hooks.fontCount ? hooks.fontCount() : 0;
}

int16_t HookDefaultFontIndex()
{
    auto& hooks = GetDrawingFileHooks();
    return hooks.defaultFontIndex ? hooks.defaultFontIndex() : 0;
}

// The length counts the body alone, without these six bytes; the reader adds it to the position
// after the head to find the next record.
void WriteTagAndLength(FileStream& stream, int16_t tag, int32_t length)
{
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.I16(tag);
    w.I32(length);
    stream.Write(bytes.data(), bytes.size());
}

// The list is singly entered from its head, so the first pass finds the tail and the second walks
// back to the head. Objects need their file numbers before this runs, since those numbers are what
// is stored.
void WriteSelectionRecord(FileStream& stream)
{
    GeoObject* tail = nullptr;
    for (GeoObject* o = CurrentDravel->selection; o; o = o->selNext)
        tail = o;
    std::vector<uint8_t> body;
    ByteWriter w(body);
    // From the object selected first to the one selected last.
    for (GeoObject* o = tail; o && o != ListHeadMark; o = o->selPrev)
        w.I32(o->fileNumber == 0 ? kNoObjectNumber : o->fileNumber);
    WriteTagAndLength(stream, etSelection, static_cast<int32_t>(body.size()));
    stream.Write(body.data(), body.size());
}

// Without a given list, the distinct indexes are gathered in object order. An entry is the index
// and a 32-byte name, 34 bytes together, so three fonts make a body of 102 bytes.
void WriteFontNamesRecord(FileStream& stream, const std::vector<int16_t>* given)
{
    std::vector<int16_t> found;
    if (!given) {
        for (GeoObject* o = CurrentDravel->objects; o; o = o->next) {
            int16_t f = o->textStyle.fontIndex;
            if (std::find(found.begin(), found.end(), f) == found.end())
                found.push_back(f);
        }
    }
    const std::vector<int16_t>& indexes = given ? *given : found;
    if (indexes.empty())
        return;
    std::vector<uint8_t> body;
    ByteWriter w(body);
    for (int16_t f : indexes) {
        char name[32];
        FontNameForIndex(f, name);
        w.I16(f);
        w.Bytes(name, sizeof name);
    }
    WriteTagAndLength(stream, etFontNames, static_cast<int32_t>(body.size()));
    stream.Write(body.data(), body.size());
}

// The size is asked for first because the length goes out ahead of the body. A size of 0 leaves no
// record at all, not even a head.
void WriteCustomTransformsRecord(FileStream& stream)
{
    auto& hooks = GetDrawingFileHooks();
    if (!hooks.getTransformationsRecordSize || !hooks.writeTransformationsRecord)
        return;
    int16_t count = 0;
    int32_t size = hooks.getTransformationsRecordSize(count);
    if (size == 0)
        return;
    WriteTagAndLength(stream, etCustomTransforms, size);
    if (stream.status == stOk)
        hooks.writeTransformationsRecord(count, stream);
}

// Reads through the record reader; the stream's status is the result.
bool ReadExtensionBytes(FileStream& stream, void* dest, size_t n, int16_t& result)
{
    bool ok = ReadFileRecord(rfBytes, dest, static_cast<uint16_t>(n));
    result = stream.status;
    return ok;
}

// Reads n bytes (any size) in pieces the record reader accepts.
bool ReadExtensionBody(FileStream& stream, uint8_t* dest, size_t n, int16_t& result)
{
    while (n > 0) {
        size_t piece = std::min<size_t>(n, 0x8000);
        if (!ReadExtensionBytes(stream, dest, piece, result))
            return false;
        dest += piece;
        n -= piece;
    }
    return true;
}

// Names that fill all max bytes need no terminator to be equal. The casts to unsigned char matter
// because tolower is undefined for negative values other than EOF, which two-byte characters could
// give.
bool EqualNoCase(const char* a, const char* b, size_t max)
{
    for (size_t i = 0; i < max; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (std::tolower(ca) != std::tolower(cb))
            return false;
        if (!ca)
            return true;
    }
    return true;
}

// Brings sizes that depend on the font up to date after an object's font index changed; pictures
// and coordinate systems are left alone.
void RemeasureObject(GeoObject* o)
{
    switch (o->kind) {
    case okText:
        render::MeasureCaption(o, true);
        break;
    case okTable:
        services::LayoutTable(o);
        break;
    case okPicture:
    case okCoordSystem:
        break;
    default:
        // A label that waits to be measured is measured with the font it has
        // then, the one given here.
        if (!o->labelUnmeasured)
            render::MeasureLabel(o);
        break;
    }
}

// Works in two passes: first the entries become a map from stored to present indexes, then the
// drawing's objects are renumbered and measured again. A name that no installed font bears is
// appended to the stored list and gets an index after the installed ones.
bool ReadFontNamesRecord(FileStream& stream, int32_t length, int16_t& result)
{
    int32_t n = length / static_cast<int32_t>(kFontNameEntryLength);
    std::vector<std::pair<int16_t, int16_t>> map; // stored index -> new index
    int16_t fontCount = HookFontCount();
    auto& hooks = GetDrawingFileHooks();
    // New names must go at the end of the list, because an entry's index is the installed count
    // plus its position. With 10 installed fonts and two stored names, the next one gets index 12.
    FontNameEntry** tail = &CurrentDravel->fontNames;
    int16_t alreadyStored = 0;
    while (*tail) {
        tail = &(*tail)->next;
        ++alreadyStored;
    }
    int16_t appended = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint8_t entry[kFontNameEntryLength];
        if (!ReadExtensionBytes(stream, entry, sizeof entry, result))
            return false;
        int16_t stored = static_cast<int16_t>(entry[0] | entry[1] << 8);
        char name[33] = {};
        std::memcpy(name, entry + 2, 32);
        int16_t found = -1;
        for (int16_t f = 0; f < fontCount && found < 0; ++f) {
            std::string face = hooks.fontName ? hooks.fontName(f) : std::string();
            // Pads a short name and cuts a long one to the 32 bytes a record keeps, so an
            // installed font with a longer name still matches the name stored for it.
            face.resize(32, '\0');
            if (EqualNoCase(face.c_str(), name, 32))
                found = f;
        }
        if (found < 0 && fontCount + alreadyStored + appended >= INT16_MAX)
            found = HookDefaultFontIndex(); // no index left for another name
        if (found < 0) {
            void* block = nullptr;
            if (!AllocMemorySized(block, sizeof(StoredFontName)))
                return false;
            auto* e = new (block) StoredFontName();
            e->fontIndex = static_cast<int16_t>(fontCount + alreadyStored + appended);
            std::memcpy(e->faceName, name, 32);
            *tail = e;
            tail = &e->next;
            found = e->fontIndex;
            ++appended;
        }
        map.push_back({stored, found});
    }
    // Bytes after the last whole entry are fewer than one entry, so the skip buffer holds them. A
    // body of 70 bytes with entries of 34 has two entries and 2 bytes left, which must be read for
    // the next head to be found.
    int32_t rest = length - n * static_cast<int32_t>(kFontNameEntryLength);
    uint8_t skip[kFontNameEntryLength];
    if (rest > 0 && !ReadExtensionBytes(stream, skip, static_cast<size_t>(rest), result))
        return false;
    int16_t fallback = HookDefaultFontIndex();
    std::unordered_map<int16_t, int16_t> lookup;
    for (auto& [stored, now] : map)
        lookup.emplace(stored, now); // the first entry for an index counts
    // Most objects share a font or two: the last answer is kept at hand.
    int16_t lastStored = 0, lastNow = fallback;
    bool last = false;
    auto newIndex = [&](int16_t stored) {
        if (!last || stored != lastStored) {
            auto it = lookup.find(stored);
            lastStored = stored;
            lastNow = it != lookup.end() ? it->second : fallback;
            last = true;
        }
        return lastNow;
    };
    // The reader remembered the order of the objects it made: the records
    // further on are asked for while the ones before are handled.
    HintedListWalk hints(*CurrentDravel, offsetof(GeoObject, next), offsetof(GeoObject, textStyle) + sizeof(TextStyle));
    for (GeoObject* o = CurrentDravel->objects; o; o = o->next) {
        hints.At(o, 0);
        // One lookup per object, with the map complete, keeps crossed indexes apart: with 3 to 5
        // and 5 to 3, an object with 3 ends at 5. Renumbering entry by entry would bring it back
        // to 3. The index is set before measuring, which depends on it.
        o->textStyle.fontIndex = newIndex(o->textStyle.fontIndex);
        RemeasureObject(o);
    }
    return true;
}

// Assembles a little-endian number whatever the machine's own order; the bytes 01 02 00 00 give
// 513. The shifts are unsigned so that a high top byte does not overflow.
int32_t Int32At(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

} // namespace

// The result is padded with zeros, but a name of 32 bytes or more fills the array without a
// terminator, so callers must treat it as a fixed field. A negative or unknown index gives all
// zeros.
void FontNameForIndex(int16_t index, char (&name)[32])
{
    std::memset(name, 0, sizeof name);
    if (index < 0)
        return;
    int16_t fontCount = HookFontCount();
    auto& hooks = GetDrawingFileHooks();
    if (index < fontCount) {
        std::string face = hooks.fontName ? hooks.fontName(index) : std::string();
        std::memcpy(name, face.data(), std::min<size_t>(face.size(), sizeof name));
        return;
    }
    // Position in the stored list: with 10 installed fonts, index 12 gives 2, the third entry.
    int32_t k = index - fontCount;
    for (FontNameEntry* e = CurrentDravel ? CurrentDravel->fontNames : nullptr; e; e = e->next, --k) {
        if (k == 0) {
            std::memcpy(name, static_cast<StoredFontName*>(e)->faceName, sizeof name);
            return;
        }
    }
}

// The link is read before its entry is freed, and the head is cleared so that the drawing keeps no
// pointer to freed names.
void FreeStoredFontNames(Dravel& dravel)
{
    for (FontNameEntry* e = dravel.fontNames; e;) {
        FontNameEntry* next = e->next;
        FreeMemory(e);
        e = next;
    }
    dravel.fontNames = nullptr;
}

int16_t WriteExtensionRecords(FileStream& stream, const std::vector<int16_t>* fontIndexes)
{
    if (!CurrentDravel)
        return 0;
    bool any = false;
    if (CurrentDravel->selection && stream.status == stOk) {
        WriteSelectionRecord(stream);
        any = true;
    }
    if (CurrentDravel->objects && stream.status == stOk) {
        WriteFontNamesRecord(stream, fontIndexes);
        any = true;
    }
    if (stream.status == stOk) {
        // The transformations writer may decide to write nothing and returns no result, so a moved
        // position shows whether it wrote.
        int32_t before = stream.GetPos();
        WriteCustomTransformsRecord(stream);
        any |= stream.GetPos() != before;
    }
    return any ? stream.status : 0;
}

// Handles one record per turn. A branch that goes on must leave the reader at the end of the body,
// or the next head would be taken from the middle of it.
int16_t ReadExtensionRecords(FileStream& stream, const PointerArrayView& numberMap, uint8_t foreign)
{
    auto& hooks = GetDrawingFileHooks();
    int16_t result = 0;
    for (;;) {
        uint8_t head[kExtensionHeadLength];
        // Running out of bytes at a tag is the normal end of the records and gives 0; running out
        // at the length below is an error.
        if (!ReadFileRecord(rfBytes, head, 2))
            return stream.status == stReadError ? 0 : stream.status;
        if (!ReadFileRecord(rfBytes, head + 2, 4))
            return stream.status != stOk ? stream.status : static_cast<int16_t>(rcStreamReadPastEnd);
        if (foreign) {
            // Tag and length are reversed separately, as they are two numbers: 07 D0 becomes D0
            // 07, which reads as 2000.
            ReverseBytes(head, 2);
            ReverseBytes(head + 2, 4);
        }
        int16_t tag = static_cast<int16_t>(head[0] | head[1] << 8);
        int32_t length = Int32At(head + 2);
        int32_t bodyStart = FileRecordPosition();
        // A body that cannot lie in the file is a truncated record.
        if (length < 0 || length > stream.GetSize() - bodyStart)
            return rcStreamReadPastEnd;

        switch (tag) {
        case etSelection: {
            // Marks stay hidden while objects are added; the former value is put back before a
            // failed read returns, too.
            const uint8_t formerHidden = SelectionMarksHidden;
            SelectionMarksHidden = 1;
            bool ok = true;
            for (int32_t i = 0; i < length / 4 && ok; ++i) {
                uint8_t b[4];
                ok = ReadExtensionBytes(stream, b, 4, result);
                if (!ok)
                    break;
                if (foreign)
                    ReverseBytes(b, 4);
                // A number without an object is passed over, and one that occurs twice selects its
                // object once.
                GeoObject* o = numberMap.At(Int32At(b));
                if (o && !IsSelected(o))
                    AddToSelection(o);
            }
            SelectionMarksHidden = formerHidden;
            if (!ok)
                return result != 0 ? result : static_cast<int16_t>(rcStreamReadPastEnd);
            // Passes what the whole numbers leave over: a length of 10 holds two numbers and 2
            // further bytes.
            SeekFileRecord(bodyStart + length);
            break;
        }
        case etFontNames:
            if (!ReadFontNamesRecord(stream, length, result))
                return result;
            break;
        case etCustomTransforms:
        case etCustomTransformsOld: {
            if (!hooks.readTransformationsRecord) {
                SeekFileRecord(bodyStart + length);
                break;
            }
            // The body comes through the record reader, so a buffered read
            // (big-endian files) finds it as well; its parser sees no more
            // than the length framed.
            void* block = nullptr;
            if (length > 0 && !AllocMemorySized(block, static_cast<size_t>(length)))
                return rcOutOfMemory;
            auto* body = static_cast<uint8_t*>(block);
            const bool read = length == 0 || ReadExtensionBody(stream, body, static_cast<size_t>(length), result);
            if (!read) {
                FreeMemory(block);
                return result != 0 ? result : static_cast<int16_t>(rcStreamReadPastEnd);
            }
            const bool parsed = hooks.readTransformationsRecord(body, length, numberMap, tag == etCustomTransformsOld);
            FreeMemory(block);
            if (!parsed)
                return 0;   // the drawing opens without the records that follow
            break;
        }
        case etDashedObjects:
        case etObjectParameters: {
            // Written by the big-endian edition only: always big-endian.
            size_t entry = tag == etDashedObjects ? 4 : 8;
            for (int32_t i = 0; i < length / static_cast<int32_t>(entry); ++i) {
                uint8_t b[8];
                if (!ReadExtensionBytes(stream, b, entry, result))
                    return result != 0 ? result : static_cast<int16_t>(rcStreamReadPastEnd);
                ReverseBytes(b, 4);
                GeoObject* o = numberMap.At(Int32At(b));
                if (!o)
                    continue;
                if (tag == etDashedObjects) {
                    o->lineWeight = lwDashed;
                } else {
                    ReverseBytes(b + 4, 4);
                    std::memcpy(&o->param1.number, b + 4, 4);
                }
            }
            SeekFileRecord(bodyStart + length);
            break;
        }
        // The body is read before the tag is judged, so a failed read is reported as such even for
        // a tag below 1000. Then tags below 1000 stop the reading, 1000 to 1999 show a notice, and
        // those from 2000 up pass silently.
        default: {
            void* block = nullptr;
            if (length > 0 && !AllocMemorySized(block, static_cast<size_t>(length)))
                return rcOutOfMemory;
            auto* body = static_cast<uint8_t*>(block);
            bool ok = length == 0 || ReadExtensionBody(stream, body, static_cast<size_t>(length), result);
            // Taken before the body is freed, as the notice below needs it.
            uint8_t first = length > 0 && ok ? body[0] : 0;
            FreeMemory(block);
            if (!ok)
                return result != 0 ? result : static_cast<int16_t>(rcStreamReadPastEnd);
            if (tag < 1000)
                return rcUnsupportedVersion;
            if (tag < 2000) {
                // A notice for readers that do not know the record: its first byte as a text.
                SimpleMessageRequest notice;
                notice.text = std::string(1, static_cast<char>(first));
                notice.icon = smiExclamation;
                CurrentMessageBox().ShowSimpleMessage(notice);
            }
            break;
        }
        }
    }
}

} // namespace vistrel

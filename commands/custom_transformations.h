#pragma once
// Custom transformations: a named sequence of up to 30 transformation steps
// taken from a figure the user built (an object and an image of it, or an
// image of an image ...). A definition records, step by step, the image kind,
// the marked objects the step used and what its image looked like; applying
// it replays the steps on the selection with BuildTransformedImages, the
// recorded objects standing in the mark slots. Definitions belong to their
// drawing: they are saved in its file (extension record 2005; 2006 is the
// big-endian edition's form, read only) and die with any of their objects.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "model/drawing_file_hooks.h"
#include "platform/service.h"

namespace vistrel {

class FileStream;

// Command 513: A is the object selected last, B the one before it. Finds the
// chain of images between them, asks for a name and keeps the definition.
void DefineTransformationCommand(GeoObject* a, GeoObject* b);
// Commands 515..565: index counts from the newest definition; none there beeps.
void ApplyCustomTransformation(int index);
// Command 514: asks which definition to delete.
void DeleteTransformationCommand();

// The images from start towards end, when end is reached from start through
// transformation images (or start from end): images[0] is the first image
// and images.back() the object the chain ends at. False when neither is an
// image of the other; the chain may exceed 30 steps.
bool FindTransformChain(GeoObject* a, GeoObject* b, std::vector<GeoObject*>& images);
// A definition of the images (first to last), unnamed; nullptr without memory.
CustomTransformation* NewDefinitionFromImages(const std::vector<GeoObject*>& images);
// The mark slots a step of that image kind uses.
bool StepUsesSlot(uint8_t kind, int slot);
bool IsTransformationKind(uint8_t kind);
// The transform type (translate, rotate, dilate, reflect) of an image kind.
uint8_t TransformTypeOfKind(uint8_t kind);

// The first object of a definition, from its last step back and in slot
// order, that is deleted or undefined; nullptr when every one is there.
GeoObject* FindMissingTransformObject(const CustomTransformation& definition, int& step, int& slot);
// Tells the user that an object a definition (or, with nullptr, the marked
// centre of a rotate or dilate drag) needs has been undone, deleted or
// dragged out of existence.
void ReportMissingTransformObject(const CustomTransformation* definition, GeoObject* object);
// An object is being disposed of: it leaves the mark slots, and every
// definition that uses it goes.
void UnmarkDeletedObject(GeoObject* obj);
void FreeCustomTransformations();
// The definition at an index from the newest; nullptr when there is none.
CustomTransformation* CustomTransformationAt(int index);
int CustomTransformationCount();

// The line of a step in the Define dialog: its number and the sentence of
// its kind with the objects and values filled in (step counts from 1).
std::string TransformationStepText(const TransformationStep& step, int number);

// The file record. The size of the body (0 when nothing is to be saved) and
// the number of definitions it holds; a definition is saved when every one of
// its objects is in the file being written.
int32_t GetTransformationsRecordSize(int16_t& count);
bool WriteTransformationsRecord(int16_t count, FileStream& stream);
// The body of record 2005, or of 2006 with swap: every size, count, name and
// object number is checked; a damaged definition is left out. False when the
// record cannot be read further or memory is short (what was read stays).
bool ReadTransformationsRecord(const uint8_t* body, int32_t length, const PointerArrayView& objects, bool swap);

// What the definitions need of the shell: the Transform menu's items follow
// the drawing's definitions, and the two dialogs (define: true on OK with the
// definition named; delete: the index from the newest, -1 when cancelled).
struct CustomTransformHooks {
    Service<void()> rebuildTransformMenu{"rebuildTransformMenu"};
    Service<bool(CustomTransformation* definition)> runDefineDialog{"runDefineDialog"};
    Service<int()> runDeleteDialog{"runDeleteDialog"};
};
CustomTransformHooks& GetCustomTransformHooks();
void RebuildTransformMenu();

} // namespace vistrel

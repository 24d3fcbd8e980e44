#pragma once
// Adding, replacing, showing and deleting an object from outside the windows (the command line):
// the checks and questions that the object editor and the main window make around the store
// operations, with the program's own messages shown through a prompt.
#include <optional>
#include <string>

#include "core/prompt.h"
#include "store/objects.h"

namespace tv::store {

// Results of the commands below. Every failure has been told through the prompt, the store's
// result code with it.
enum class CommandResult {
    kDone,
    kRefused,  // a check failed or a question was answered No
    kFailed,   // the store's operation failed
};

// Adds the object of the draft as the editor's "OK" in add mode does: a name is required, no
// serial may belong to another object, leftover files of its sensors are deleted, the virtual
// sensors and their parameters get new ids. kDone and the new entry at the end of `list`.
CommandResult AddObjectFromDraft(const DataPaths& paths, ObjectList& list, ObjectDraft draft,
                                 core::Prompt& prompt);

// Replaces the whole configuration of list[row] with the draft as the editor's "OK" in edit mode
// does: sensors that stay keep their identification texts, sensors left out lose their files, a
// changed data code is confirmed first.
CommandResult ReplaceObjectFromDraft(const DataPaths& paths, ObjectList& list, size_t row,
                                     ObjectDraft draft, core::Prompt& prompt);

// Deletes list[row] after the main window's question.
CommandResult RemoveObject(const DataPaths& paths, ObjectList& list, size_t row,
                           core::Prompt& prompt);

// The draft of list[row] as the editor loads it; a calibration table that could not be read whole
// (CalibrationReadFault) is said for each sensor.
CommandResult ShowObject(const DataPaths& paths, const ObjectList& list, size_t row,
                         ObjectDraft& draft, core::Prompt& prompt);

// The row of the object with that ID.
std::optional<size_t> FindObject(const ObjectList& list, uint32_t id);

}  // namespace tv::store

// The configuration database: named boolean options and named string
// equations, declared with defaults, read and set by name, in nested levels.
//
// A level opened by PushLevel holds the values set after it; closing it
// brings back the values of the levels outside it and calls the change
// handlers of the options and equations whose value changes.  A project
// configuration can collect the settings of a project and be attached to
// the main configuration as a level of its own.  Option changes can be
// recorded against source positions, so that the value in force at an
// earlier place of the source can be asked for later.
//
// Names are stored upper-cased and looked up case-insensitively; a name of
// more than 64 characters is never found.  Nothing here stops on bad input:
// every operation reports through res (codes in xiEnv::ConfigResult).
#pragma once

#include <cstdint>
#include <span>

#include "natcomp/env/xiEnv.h"

namespace xmConfig {

// One value of an option.
class OptItemDesc : public nc::Managed {
public:
  bool value = false;
  std::int16_t level = 0;  // the level at which it was set
  OptItemDesc* next = nullptr;
};

// One option.
class OptDesc : public nc::Managed {
public:
  nc::String name;                        // upper-cased copy
  OptDesc* next = nullptr;
  OptItemDesc* values = nullptr;          // the value in force first
  OptDesc* master = nullptr;              // itself, or the option an alias stands for
  xiEnv::OptionHandler handler = nullptr;
  std::int16_t level = 0;                 // declaration level
  std::int8_t bit = -1;                   // bit of flags mirroring the value, -1 none
  bool listed = false;                    // visited by IterateOptions
  bool inProject = false;                 // may be set while a project is read
};

// One value of an equation.
class EquItemDesc : public nc::Managed {
public:
  nc::String value;  // the configuration's own copy of the text
  EquItemDesc* next = nullptr;
  std::int16_t level = 0;
};

// One equation.
class EquDesc : public nc::Managed {
public:
  nc::String name;
  EquDesc* next = nullptr;
  EquItemDesc* values = nullptr;            // the value in force first
  xiEnv::EquationHandler handler = nullptr;
  std::int16_t level = 0;
  bool listed = false;
  bool inProject = false;
};

// A change of an option at a source position.
class OptPosDesc : public nc::Managed {
public:
  OptDesc* option = nullptr;  // the master option that changed
  xiEnv::TPOS pos;
  bool value = false;         // the value before the change
  OptPosDesc* next = nullptr;
};

// One open level.
class StackItemDesc : public nc::Managed {
public:
  std::uint32_t flags = 0;  // flags when the level was opened
  StackItemDesc* next = nullptr;
};

class ConfigDesc : public xiEnv::ConfigDesc {
public:
  std::int16_t level = 0;
  OptDesc* options = nullptr;        // most recently declared first
  EquDesc* equations = nullptr;      // most recently declared first
  StackItemDesc* levels = nullptr;   // one per open level
  OptPosDesc* posRecords = nullptr;  // by decreasing position

  void ClearProject() override;
  void NewProject() override;
  std::int32_t Clock() override;
  bool IsOption(std::span<const char> text) override;
  void ParseSetting(std::span<const char> text, nc::String& name) override;
  std::int16_t Level() override;
  void SetProject(xiEnv::ConfigDesc* project) override;
  void ClearPosOptions() override;
  void PopLevelAt(const xiEnv::TPOS& pos) override;
  void PopLevel() override;
  void PushLevel() override;
  void FindClassArchive(std::span<const char> className, nc::String& archive) override;
  void IterateEquations(xiEnv::Equations* visitor, std::span<const char> name, bool all) override;
  void AllowEquationInProject(std::span<const char> name) override;
  void ListEquation(std::span<const char> name) override;
  void EquationValue(std::span<const char> name, nc::String& value) override;
  void SetEquation(std::span<const char> name, std::span<const char> value) override;
  void NewActiveEquation(std::span<const char> name, xiEnv::EquationHandler handler) override;
  void NewEquation(std::span<const char> name) override;
  void NewOptionPair(std::span<const char> existing, std::span<const char> second) override;
  void IterateOptions(xiEnv::Options* visitor, bool all) override;
  void AllowOptionInProject(std::span<const char> name) override;
  void ListOption(std::span<const char> name) override;
  bool OptionValueAt(const xiEnv::TPOS& pos, std::span<const char> name) override;
  bool OptionValue(std::span<const char> name) override;
  void SetOptionAt(const xiEnv::TPOS& pos, std::span<const char> name, bool value) override;
  void SetOption(std::span<const char> name, bool value) override;
  void NewActiveOption(std::span<const char> name, bool value,
                       xiEnv::OptionHandler handler) override;
  void NewOption(std::span<const char> name, bool value, std::int8_t bit) override;

  // Brings back the equations of the levels outside the closing one.
  virtual void RestoreEquations();
  // Brings back the options of the levels outside the closing one,
  // recording the changes at the position.
  virtual void RestoreOptions(const xiEnv::TPOS& pos);
  // Records that the option changed from old to new at the position
  // (nothing when the value does not change or the position has no line).
  virtual void RecordPosOption(const xiEnv::TPOS& pos, OptDesc* option, bool oldValue,
                               bool newValue);
  // Gives the option the value at the current level, mirrors it in flags
  // and calls the handler.
  virtual void SetOptionValue(OptDesc* option, bool value);

private:
  // Records dropped when their level closed, used again by later settings
  // and declarations: a configuration whose levels open and close again and
  // again (one level per class compiled) keeps as many as are in force at
  // once, not one more per level.
  struct Spares {
    OptDesc* options = nullptr;
    OptItemDesc* optionValues = nullptr;
    EquDesc* equations = nullptr;
    EquItemDesc* equationValues = nullptr;
    StackItemDesc* levels = nullptr;
  };
  Spares spares_;

  // Gives a dropped option to the spares with its values, unless a record
  // of a change at a position still refers to it.
  void DropOption(OptDesc* o);
  void DropEquation(EquDesc* e);
  OptDesc* FindOption(std::span<const char> name);
  EquDesc* FindEquation(std::span<const char> name);
  OptDesc* AddOption(std::span<const char> name, std::int16_t declLevel);
  EquDesc* AddEquation(std::span<const char> name);
  OptDesc* FindOrDeclareOption(std::span<const char> name);
  void DeclareOption(std::span<const char> name, bool value, std::int8_t bit,
                     xiEnv::OptionHandler handler, bool callHandler);
  void ApplyOptionSetting(std::span<const char> text, std::size_t& i, char prefix,
                          nc::String& name);
  void ApplyEquationSetting(std::span<const char> text, std::size_t& i, nc::String& name);
  void VisitEquation(xiEnv::Equations* visitor, EquDesc* e, bool all, bool& goOn);
};

// The project configuration attached by SetProject; NIL when none is.
extern ConfigDesc* attachedProject;

// Asks the file system which class archive a class file comes from.  Given
// the class name and the class-file extension (the equation JAVABC), it
// sets archive to the archive's name (without directory) or leaves it NIL.
// The file system installs it when it is initialised; until then no class
// comes from an archive.
using ClassArchiveFinder = void (*)(std::span<const char> className,
                                    std::span<const char> extension, nc::String& archive);
extern ClassArchiveFinder classArchiveFinder;

// Makes the configuration: config := a new ConfigDesc at level 0,
// projectConfig := NIL.
void SetManagers();

void Init();

}  // namespace xmConfig

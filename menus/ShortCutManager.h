#pragma once
// The owner of the user's keyboard bindings: reads the shortcut file "pomeliaShortcuts.pom" of the
// application's folder in the user's documents when it is first asked for (the default bindings
// when there is none), writes it when the shortcut editor changes a binding, and turns every key
// press into the name of the command bound to it in the current interface context. The root
// control of the GL host asks it for every key press (through UiHooks().shortcutAction), buttons
// for the key text of their tooltips. GUI thread only.

#include "objectmodel/Atom.h"

#include <QString>

#include <cstdint>

class CFileObject;
class CShortCutPreferences;
class CShortcutListCtrl;

class CShortCutManager {
 public:
  static const QString ShortcutFileName;
  // The warnings of a shortcut file that cannot be read or written; %1 is the file's path.
  static const QString ReadFailedText;
  static const QString WriteFailedText;

  // The instance, made on first use: the file is read (or the defaults bound), the rows aligned with
  // it, and the fixed rows and the "+" and "-" bindings added.
  static CShortCutManager* Get();
  static CShortCutManager* GetOrNot() { return _Instance; }
  // Destroys the instance; the next Get reads the file again.
  static void Release();

  virtual ~CShortCutManager();
  CShortCutManager(const CShortCutManager&) = delete;
  CShortCutManager& operator=(const CShortCutManager&) = delete;

  CShortCutPreferences* GetPreferences() const { return _preferences; }
  CFileObject* GetFileRoot() const { return _fileRoot; }
  // The code of the latest key press looked up (0 before the first).
  uint32_t GetLastKeyCode() const { return _lastKeyCode; }
  // The full path of the shortcut file.
  QString GetFilePath() const;

  // Reads the file into the root. False, with the root holding nothing, when there is no file to
  // open or its content cannot be read; a file that cannot be read is moved aside under the name
  // "pomeliaShortcuts_RENAMED_<n>.pom" with a warning on the log line.
  bool LoadFromFile();
  // Writes the root's hierarchy to the file; false, with a warning on the log line, when the write
  // failed.
  bool SaveToFile();

  // The command bound to `key` (Qt's key value) held with `modifiers` (1 Shift, 2 Control, 4 Alt),
  // or the null atom when nothing is bound or the command does not apply in the current interface
  // context. A fresh press (not `autoRepeat`) first ends the held-key states of the main GL host.
  CAtom GetShortCutAction(unsigned key, bool autoRepeat, unsigned modifiers);

  // The shortcut editor's list while an editor is open, else null.
  CShortcutListCtrl* GetEditorList() const { return _editorList; }
  void SetEditorList(CShortcutListCtrl* list) { _editorList = list; }

 private:
  CShortCutManager();
  void NewRoot();
  void MoveDamagedFileAside(const QString& path);

  static CShortCutManager* _Instance;

  CShortCutPreferences* _preferences = nullptr;
  uint32_t _lastKeyCode = 0;
  CFileObject* _fileRoot = nullptr;
  CShortcutListCtrl* _editorList = nullptr;
};

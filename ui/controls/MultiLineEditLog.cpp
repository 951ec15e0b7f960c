/*
 * Feeds the wrapped text view directly from the log manager's message and mode lists, keeping no
 * messages in the control itself; without a manager the view is simply empty.
 */
#include "ui/controls/MultiLineEditLog.h"

#include "app/services/LogProgressManager.h"
#include "ui/controls/LogBarCtrl.h"

CMultiLineEditLog::CMultiLineEditLog(CRenderControl* parent, const CLocalString& name, bool drawBackground)
    : CMultiLineEdit(parent, name, drawBackground) {}

unsigned CMultiLineEditLog::GetContentCount() const {
  const CLogProgressManager* log = CLogProgressManager::GetOrNot();
  return log ? static_cast<unsigned>(log->GetMessages().size()) : 0u;
}

void CMultiLineEditLog::GetContentString(unsigned index, QString& text) const {
  const CLogProgressManager* log = CLogProgressManager::GetOrNot();
  if (log && index < log->GetMessages().size()) text = log->GetMessages()[index];
}

void CMultiLineEditLog::GetContentStringAndColor(unsigned index, QString& text, RGBAi& colour) const {
  GetContentString(index, text);
  const CLogProgressManager* log = CLogProgressManager::GetOrNot();
  // An index beyond the recorded modes falls back to mode 0, so the message still gets a colour.
  const int mode = log && index < log->GetModes().size() ? log->GetModes()[index] : 0;
  colour = CLogBarCtrl::ModeColor(mode);
}

// The page of the customer display on Linux, held inside its window: whatever the till's page or
// a campaign frame in it asks for, nothing opens over the screen and nothing waits for an answer
// from someone at the till. Script dialogs are answered at once (alert returns, confirm is false,
// prompt is null, a "leave page?" question leaves), file choosers give no file, HTTP logins are
// cancelled, no new window opens, downloads are cancelled and permission requests are denied.
#pragma once

class QObject;
class QWebEnginePage;
class QWebEngineProfile;

namespace pelto {

// A page of `profile`, owned by `parent`, with all of the above in place; the profile's downloads
// are cancelled for as long as the page lives.
QWebEnginePage* create_contained_page(QWebEngineProfile& profile, QObject* parent);

}  // namespace pelto

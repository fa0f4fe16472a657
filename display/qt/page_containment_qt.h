// The page of the customer display on Linux, held inside its window: whatever the till's page or
// a campaign frame in it asks for, nothing opens over the screen and nothing waits for an answer
// from someone at the till. Script dialogs are answered at once (alert returns, confirm is false,
// prompt is null, a "leave page?" question leaves), file and colour choosers give nothing, HTTP
// logins are cancelled, no new window opens, no address goes to another program, downloads are
// cancelled and permission requests are denied.
#pragma once

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace pelto {

// A page of `profile` for `view`, owned by it, with all of the above in place; the profile's
// downloads are cancelled for as long as the page lives. Made again for each page that replaces
// one after an engine fault.
QWebEnginePage* create_contained_page(QWebEngineProfile& profile, QWebEngineView& view);

// Refuses the dialogs that the view itself opens for its pages (the colour chooser of
// <input type=color>), for as long as the view lives: once per view.
void refuse_view_dialogs(QWebEngineView& view);

}  // namespace pelto

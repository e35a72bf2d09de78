// The modeless results dialog, as far as the processing dialog uses it: the
// merge of selected regions runs on the dialog's merge thread. The dialog
// itself lands with the results stage; until then no results dialog exists
// and g_pCulcDialog stays null.
#pragma once

#include <boost/thread/thread.hpp>

class CCulcDialog {
 public:
  // Starts the merge worker on m_MergeThread at normal priority; 100 when it
  // was started.
  int StartMergeThread();

  boost::thread m_MergeThread;
};

// The results dialog of the running command, or null.
extern CCulcDialog* g_pCulcDialog;

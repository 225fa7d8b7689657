# The reference-data dialogs: clients, employees, organization.
set(REFERENCE_SOURCES
  kl.h kl.cpp kl.ui
  edkl.h edkl.cpp edkl.ui
  users.h users.cpp users.ui
  edw.h edw.cpp edw.ui
  info.h info.cpp info.ui
)
set(REFERENCE_ICONS
  icons/kl-add.svg icons/kl-edit.svg icons/kl-delete.svg
)

# The 17 names Dravix's shared library exports: its API, and nothing else.
set(DRAVIX_API_NAMES CloseDevice ClearBuffer GetReceiveNum GetReference InitCAN OpenDevice ReadBoardInfo
    ReadCANStatus ReadD ReadErrInfo Receive ResetCAN SetReference StartCAN Transmit WriteD canIoctl)
list(SORT DRAVIX_API_NAMES)

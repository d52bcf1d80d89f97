// Filled in by the prize work: LoadPrizeList.

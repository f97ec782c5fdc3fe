/*
 * Fills the standard package with one instance of each of the 71 function classes its header
 * declares, and registers the package class by name. CreateFunctions runs the inherited step first
 * and then appends the instances through AddFunction in a fixed order, with the multifield
 * functions last. The functions themselves are implemented in the group files that the header
 * lists.
 */
#include "engine/packages/StandardPackage.h"

#include "platform/TypeInfo.h"

namespace norvale {

namespace {

// Makes a T through NewRef with no arguments, so every function class in the catalogue needs a
// default constructor, then appends the new reference to the list.
template <class T>
void AddFunction(TUserFunctionList& Functions) {
  Functions.Add(NewRef<T>());
}

}  // namespace

void TStandardPackage::CreateFunctions() {
  TUserPackage::CreateFunctions();
  TUserFunctionList& F = Functions();
  // The whole catalogue in its order.
  AddFunction<TAndFunction>(F);
  AddFunction<TAssertFunction>(F);
  AddFunction<TAssertStringFunction>(F);
  AddFunction<TBatchFunction>(F);
  AddFunction<TBindFunction>(F);
  AddFunction<TClearFunction>(F);
  AddFunction<TClearStorageFunction>(F);
  AddFunction<TCloseFunction>(F);
  AddFunction<TDoBackwardChainingFunction>(F);
  AddFunction<TDribbleOnFunction>(F);
  AddFunction<TDribbleOffFunction>(F);
  AddFunction<TDuplicateFunction>(F);
  AddFunction<TEqFunction>(F);
  AddFunction<TEqStarFunction>(F);
  AddFunction<TEqualsFunction>(F);
  AddFunction<TExitFunction>(F);
  AddFunction<TExtractGlobalFunction>(F);
  AddFunction<TFetchFunction>(F);
  AddFunction<TForEachFunction>(F);
  AddFunction<TFormatFunction>(F);
  AddFunction<TGenSymStarFunction>(F);
  AddFunction<TGetFactDuplicationFunction>(F);
  AddFunction<TGetSlotValueFunction>(F);
  AddFunction<TGtFunction>(F);
  AddFunction<TGtOrEqFunction>(F);
  AddFunction<THaltFunction>(F);
  AddFunction<TIfFunction>(F);
  AddFunction<TLoadFunction>(F);
  AddFunction<TLoadFactsFunction>(F);
  AddFunction<TLtFunction>(F);
  AddFunction<TLtOrEqFunction>(F);
  AddFunction<TMemberFunction>(F);
  AddFunction<TModifyFunction>(F);
  AddFunction<TNeqFunction>(F);
  AddFunction<TNotEqualsFunction>(F);
  AddFunction<TNotFunction>(F);
  AddFunction<TOpenFunction>(F);
  AddFunction<TOrFunction>(F);
  AddFunction<TPrintOutFunction>(F);
  AddFunction<TReadFunction>(F);
  AddFunction<TReadLineFunction>(F);
  AddFunction<TRemoveFunction>(F);
  AddFunction<TRenameFunction>(F);
  AddFunction<TResetFunction>(F);
  AddFunction<TRetractFunction>(F);
  AddFunction<TRetractStringFunction>(F);
  AddFunction<TReturnFunction>(F);
  AddFunction<TRunFunction>(F);
  AddFunction<TSaveFunction>(F);
  AddFunction<TSaveFactsFunction>(F);
  AddFunction<TSetFactDuplicationFunction>(F);
  AddFunction<TStoreFunction>(F);
  AddFunction<TTryFunction>(F);
  AddFunction<TThrowFunction>(F);
  AddFunction<TUnwatchFunction>(F);
  AddFunction<TVersionFunction>(F);
  AddFunction<TWatchFunction>(F);
  AddFunction<TWhileFunction>(F);
  AddFunction<TCreateMFFunction>(F);
  AddFunction<TDeleteMFFunction>(F);
  AddFunction<TExplodeMFFunction>(F);
  AddFunction<TFirstMFFunction>(F);
  AddFunction<TImplodeMFFunction>(F);
  AddFunction<TInsertMFFunction>(F);
  AddFunction<TLengthMFFunction>(F);
  AddFunction<TMemberMFFunction>(F);
  AddFunction<TNthMFFunction>(F);
  AddFunction<TReplaceMFFunction>(F);
  AddFunction<TRestMFFunction>(F);
  AddFunction<TSubSeqMFFunction>(F);
  AddFunction<TSubSetpMFFunction>(F);
}

namespace {

// Registering the class under its own name as a TUserPackage descendant lets it be created by
// name; the bool exists only so that this call runs when the file's static objects are
// initialised.
const bool Registered = (RegisterClass<TStandardPackage, TUserPackage>("TStandardPackage"), true);

}  // namespace

}  // namespace norvale
